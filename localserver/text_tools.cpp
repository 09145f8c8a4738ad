/*
 * Reworks plain transcript text into other forms: a grammar-tidied copy, an extractive summary,
 * bullet and to-do lists, and a short title. The text forms all start from sentencesOf, which
 * splits the text into sentences, and then apply capitalised and withEndPunctuation to each one.
 * translate instead pipes the text through the external apertium program.
 */
#include "text_tools.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace localserver::text_tools {

namespace {

QStringList sentencesOf(QString text)
{
    // A space is put after sentence punctuation that a letter follows directly, so "ok.Then"
    // becomes "ok. Then" and the split below finds the break; "3.5" is left whole because a digit
    // follows.
    static const QRegularExpression missingSpace(QStringLiteral("([.!?])(\\p{L})"));
    // This splits at whitespace after . ! or ? (the lookbehind keeps the mark with its sentence)
    // and at runs of newlines.
    static const QRegularExpression boundary(QStringLiteral("(?<=[.!?])\\s+|\\n+"));
    text.replace(missingSpace, QStringLiteral("\\1 \\2"));
    QStringList out;
    for (const QString &piece : text.split(boundary, Qt::SkipEmptyParts)) {
        const QString s = piece.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

QString capitalised(QString s)
{
    // Leading non-letters such as quotes or digits are skipped, and only the first letter is
    // uppercased.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isLetter()) {
            s[i] = s[i].toUpper();
            break;
        }
    }
    return s;
}

QString withEndPunctuation(QString s)
{
    // A full stop is added only when the text does not already end in . ! or ?; empty text stays
    // empty.
    if (!s.isEmpty() && !QStringLiteral(".!?").contains(s.back()))
        s += QLatin1Char('.');
    return s;
}

const QSet<QString> &stopWords()
{
    static const QSet<QString> words = {"the", "a", "an", "and", "or", "but", "of", "to", "in", "on", "at", "for",
                                        "is", "are", "was", "were", "it", "this", "that", "with", "as", "be", "i",
                                        "you", "we", "they", "he", "she", "so", "um", "uh"};
    return words;
}

QStringList wordsOf(const QString &sentence)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\w']+"));
    return sentence.toLower().split(nonWord, Qt::SkipEmptyParts);
}

} // namespace

QString fixGrammar(const QString &text)
{
    QStringList fixed;
    for (QString s : sentencesOf(text)) {
        static const QRegularExpression spaceBeforePunct(QStringLiteral("\\s+([,.;:!?])"));
        static const QRegularExpression loneI(QStringLiteral("\\bi\\b"));
        s.replace(spaceBeforePunct, QStringLiteral("\\1"));
        s.replace(loneI, QStringLiteral("I"));
        fixed << withEndPunctuation(capitalised(s));
    }
    return fixed.join(QLatin1Char(' '));
}

QString summarize(const QString &text, int count)
{
    const QStringList sentences = sentencesOf(text);
    // When the text has no more sentences than asked for, all of it is returned, tidied by
    // fixGrammar instead of scored.
    if (sentences.size() <= count)
        return fixGrammar(sentences.join(QLatin1Char(' ')));
    // The word counts cover the whole text and leave out stop words, so sentences with the text's
    // recurring content words score highest.
    QHash<QString, int> frequency;
    for (const QString &s : sentences)
        for (const QString &w : wordsOf(s))
            if (!stopWords().contains(w))
                ++frequency[w];
    QList<QPair<double, int>> scored;
    for (int i = 0; i < sentences.size(); ++i) {
        const QStringList words = wordsOf(sentences[i]);
        double score = 0;
        for (const QString &w : words)
            score += frequency.value(w);
        // A sentence scores the sum of its word counts divided by the square root of its length,
        // with stop words counted in the length but adding 0. For example, four words with counts
        // 2, 3, 0 and 1 score 6 / 2 = 3.
        scored.append({words.isEmpty() ? 0 : score / std::sqrt(double(words.size())), i});
    }
    // The stable sort runs in descending order, so a tie keeps the earlier sentence ahead.
    std::stable_sort(scored.begin(), scored.end(), [](auto a, auto b) { return a.first > b.first; });
    QList<int> chosen;
    for (int i = 0; i < count; ++i)
        chosen << scored[i].second;
    // The chosen indices are sorted back into text order.
    std::sort(chosen.begin(), chosen.end());
    QStringList out;
    for (int i : chosen)
        out << withEndPunctuation(capitalised(sentences[i]));
    return out.join(QLatin1Char(' '));
}

QString bulletPoints(const QString &text)
{
    QStringList lines;
    for (const QString &s : sentencesOf(text))
        lines << QStringLiteral("• ") + withEndPunctuation(capitalised(s));
    return lines.join(QLatin1Char('\n'));
}

QString todoList(const QString &text)
{
    QStringList lines;
    for (QString s : sentencesOf(text)) {
        // Every trailing . ! or ? is removed, so "Call Bob!?" becomes "Call Bob".
        while (!s.isEmpty() && QStringLiteral(".!?").contains(s.back()))
            s.chop(1);
        lines << QStringLiteral("☐ ") + capitalised(s);
    }
    return lines.join(QLatin1Char('\n'));
}

QString title(const QString &text)
{
    QStringList picked;
    static const QRegularExpression nonWord(QStringLiteral("[^\\w']+"));
    for (const QString &w : text.split(nonWord, Qt::SkipEmptyParts)) {
        // Only leading stop words are skipped; once a word has been picked, stop words are kept,
        // up to five words in all.
        if (picked.isEmpty() && stopWords().contains(w.toLower()))
            continue;
        picked << w;
        if (picked.size() == 5)
            break;
    }
    if (picked.isEmpty())
        return QStringLiteral("Untitled recording");
    for (QString &w : picked)
        if (!stopWords().contains(w.toLower()) || &w == &picked.front())
            w = capitalised(w);
    return picked.join(QLatin1Char(' '));
}

std::optional<QString> translate(const QString &text, const QString &from, const QString &to)
{
    // apertium names its modes by three-letter codes.
    static const QHash<QString, QString> codes = {{"en", "eng"}, {"es", "spa"}, {"ca", "cat"}, {"fr", "fra"},
                                                  {"pt", "por"}, {"it", "ita"}, {"de", "deu"}};
    const QString mode = codes.value(from.toLower()) + QLatin1Char('-') + codes.value(to.toLower());
    // A code missing from the table yields an empty half, so "en" to "xx" gives "eng-" and is
    // refused.
    if (mode.startsWith(QLatin1Char('-')) || mode.endsWith(QLatin1Char('-')))
        return std::nullopt;
    QProcess apertium;
    // A fixed program and a mode from our own table; the text goes in on stdin, never as an argument.
    apertium.start(QStringLiteral("apertium"), {QStringLiteral("-u"), mode});
    // The program has 5 s to start and 30 s to finish, and a timeout or a nonzero exit both yield
    // nullopt.
    if (!apertium.waitForStarted(5000))
        return std::nullopt;
    apertium.write(text.toUtf8());
    apertium.closeWriteChannel();
    if (!apertium.waitForFinished(30000) || apertium.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(apertium.readAllStandardOutput()).trimmed();
}

} // namespace localserver::text_tools
