#include "transcript_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace transcript_export {

namespace {

// A silence this long between two words ends a sentence or a turn, so a subtitle or a timestamped
// paragraph does not carry on across it.
constexpr qint64 kPauseMs = 1000;
// Subtitle lines longer than this cannot be read at a glance; two of them fill a cue.
constexpr qsizetype kMaxLineLength = 42;
// A cue whose words carry no duration would flash by unseen, so it stays up this long unless the
// next cue starts sooner.
constexpr qint64 kShortestCueMs = 500;
// Counted in UTF-16 units, each at most three bytes in UTF-8: enough to recognise the title in a
// file list, and with the extension still within the common limit of 255 bytes for a name.
constexpr qsizetype kMaxFileStemLength = 80;

using Words = QList<SpokenWord>;

struct FormatTraits
{
    const char *label;
    const char *extension;
    bool timed;
};

FormatTraits traits(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text:
        return {"Text (.txt)", "txt", false};
    case ExportFormat::TimestampedText:
        return {"Text with timestamps (.txt)", "txt", true};
    case ExportFormat::Srt:
        return {"Subtitles (.srt)", "srt", true};
    case ExportFormat::WebVtt:
        return {"WebVTT subtitles (.vtt)", "vtt", true};
    case ExportFormat::Json:
        return {"JSON with word timings (.json)", "json", true};
    }
    Q_UNREACHABLE();
}

// One subtitle as shown: its lines, on screen from startMs to endMs.
struct Cue
{
    qint64 startMs;
    qint64 endMs;
    std::optional<QString> speaker;
    QStringList lines;
};

QString joined(const Words &words)
{
    QStringList texts;
    for (const SpokenWord &word : words)
        texts << word.text;
    return texts.join(u' ');
}

// Splits `words` into consecutive runs; `startsNewRun(run, next)` decides whether `next` begins a
// run of its own instead of joining the current one.
template <typename StartsNewRun> QList<Words> runs(const Words &words, StartsNewRun startsNewRun)
{
    QList<Words> result;
    for (const SpokenWord &word : words) {
        if (result.isEmpty() || startsNewRun(result.last(), word))
            result.append(Words());
        result.last().append(word);
    }
    return result;
}

// Runs of one speaker without a long pause: what a reader takes in as one stretch of speech.
QList<Words> paragraphs(const Words &words)
{
    return runs(words, [](const Words &run, const SpokenWord &next) {
        const SpokenWord &previous = run.last();
        return next.speaker != previous.speaker || next.startMs - previous.endMs >= kPauseMs;
    });
}

// A line may run past the limit only when it is a single word, which is never broken.
bool fitsOnLine(const Words &words)
{
    return words.size() == 1 || joined(words).size() <= kMaxLineLength;
}

// The words as one line, or as two broken where the longer of them is shortest, so the eye does
// not have to jump between a full line and a stub; none when they need more than two lines.
std::optional<QStringList> subtitleLines(const Words &words)
{
    if (fitsOnLine(words))
        return QStringList{joined(words)};
    std::optional<QStringList> best;
    qsizetype bestLongerLine = 0;
    for (qsizetype split = 1; split < words.size(); ++split) {
        const Words top = words.first(split);
        const Words bottom = words.sliced(split);
        if (!fitsOnLine(top) || !fitsOnLine(bottom))
            continue;
        const QStringList lines{joined(top), joined(bottom)};
        const qsizetype longerLine = std::max(lines[0].size(), lines[1].size());
        if (!best || longerLine < bestLongerLine) {
            best = lines;
            bestLongerLine = longerLine;
        }
    }
    return best;
}

// Each paragraph cut further wherever the next word would not fit on the cue's two lines.
QList<Words> cueRuns(const Words &words)
{
    QList<Words> result;
    for (const Words &paragraph : paragraphs(words))
        result += runs(paragraph, [](const Words &run, const SpokenWord &next) {
            return !subtitleLines(run + Words{next});
        });
    return result;
}

// Players skip a cue that ends as it starts, so one without duration is stretched, though not into
// the next cue, unless that one starts no later than this one.
qint64 cueEnd(const Words &run, qint64 nextCueStartMs)
{
    const qint64 startMs = run.first().startMs;
    const qint64 endMs = run.last().endMs;
    if (endMs > startMs)
        return endMs;
    return std::max(std::min(startMs + kShortestCueMs, nextCueStartMs), startMs + 1);
}

QList<Cue> cues(const Words &words)
{
    const QList<Words> cueWords = cueRuns(words);
    QList<Cue> result;
    for (qsizetype i = 0; i < cueWords.size(); ++i) {
        const Words &run = cueWords[i];
        const qint64 nextCueStartMs = i + 1 < cueWords.size() ? cueWords[i + 1].first().startMs
                                                              : std::numeric_limits<qint64>::max();
        result.append(Cue{run.first().startMs, cueEnd(run, nextCueStartMs), run.first().speaker,
                          *subtitleLines(run)});
    }
    return result;
}

// Hours take as many digits as they need, so a recording past 99 hours still reads right.
QString clockTime(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// SRT separates the milliseconds with a comma, WebVTT with a full stop.
QString subtitleTime(qint64 ms, QChar millisecondSeparator)
{
    return clockTime(ms) + millisecondSeparator +
           QStringLiteral("%1").arg(ms % 1000, 3, 10, QChar(u'0'));
}

QString cueTiming(const Cue &cue, QChar millisecondSeparator)
{
    return subtitleTime(cue.startMs, millisecondSeparator) + QStringLiteral(" --> ") +
           subtitleTime(cue.endMs, millisecondSeparator);
}

QByteArray plainText(const QString &text)
{
    QByteArray file = text.toUtf8();
    if (!file.isEmpty() && !file.endsWith('\n'))
        file.append('\n');
    return file;
}

QByteArray timestampedText(const Words &words)
{
    QString file;
    for (const Words &paragraph : paragraphs(words)) {
        file += u'[' + clockTime(paragraph.first().startMs) + QStringLiteral("] ");
        if (const std::optional<QString> &speaker = paragraph.first().speaker)
            file += QStringLiteral("Speaker %1: ").arg(*speaker);
        file += joined(paragraph) + u'\n';
    }
    return file.toUtf8();
}

QByteArray srt(const QList<Cue> &cues)
{
    QStringList blocks;
    for (const Cue &cue : cues)
        blocks << QString::number(blocks.size() + 1) + u'\n' + cueTiming(cue, u',') + u'\n' +
                      cue.lines.join(u'\n') + u'\n';
    return blocks.join(u'\n').toUtf8();
}

// Cue text is markup in WebVTT: a literal "<" would open a tag and "&" an entity.
QString escapedForWebVtt(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

QByteArray webVtt(const QList<Cue> &cues)
{
    QString file = QStringLiteral("WEBVTT\n");
    for (const Cue &cue : cues) {
        file += u'\n' + cueTiming(cue, u'.') + u'\n';
        if (cue.speaker)
            file += QStringLiteral("<v S") + escapedForWebVtt(*cue.speaker) + u'>';
        file += escapedForWebVtt(cue.lines.join(u'\n')) + u'\n';
    }
    return file.toUtf8();
}

QJsonValue nullable(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QByteArray json(const QString &title, const QString &text, const Words &words)
{
    QJsonArray timedWords;
    for (const SpokenWord &word : words)
        timedWords.append(QJsonObject{{"text", word.text},
                                      {"start_ms", word.startMs},
                                      {"end_ms", word.endMs},
                                      {"speaker", nullable(word.speaker)},
                                      {"language", nullable(word.language)}});
    return QJsonDocument(QJsonObject{{"title", title}, {"text", text}, {"words", timedWords}})
        .toJson(QJsonDocument::Indented);
}

// Path separators, the drive colon, wildcards, quotes and redirection: characters that some file
// system refuses or a shell command line misreads.
bool isReservedInFileNames(QChar c)
{
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

// Control characters, and the invisible marks that reorder the text after them, which can make a
// name display differently from what it is.
bool isHiddenInFileNames(QChar c)
{
    switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return c.category() == QChar::Other_Control;
    }
}

QString withoutEdgeDotsAndBlanks(QString name)
{
    static const QRegularExpression edges(QStringLiteral("^[. ]+|[. ]+$"));
    return name.remove(edges);
}

// Cut between user-perceived characters, so neither a surrogate pair nor an emoji sequence is
// split into something the file system or the reader cannot make sense of.
QString cutAtCharacterBoundary(const QString &name, qsizetype maxLength)
{
    if (name.size() <= maxLength)
        return name;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    characters.setPosition(maxLength);
    const qsizetype cut = characters.isAtBoundary() ? maxLength : characters.toPreviousBoundary();
    return name.left(cut);
}

QString fileStem(const QString &title)
{
    QString stem;
    for (QChar c : title) {
        if (c.isSpace() || isReservedInFileNames(c))
            stem += u' ';
        else if (!isHiddenInFileNames(c))
            stem += c;
    }
    // Trimmed again after the cut, which may leave a blank or a dot at the end.
    stem = withoutEdgeDotsAndBlanks(
        cutAtCharacterBoundary(withoutEdgeDotsAndBlanks(stem.simplified()), kMaxFileStemLength));
    return stem.isEmpty() ? QStringLiteral("transcript") : stem;
}

} // namespace

QString label(ExportFormat format)
{
    return QString::fromLatin1(traits(format).label);
}

QString extension(ExportFormat format)
{
    return QString::fromLatin1(traits(format).extension);
}

bool needsTimings(ExportFormat format)
{
    return traits(format).timed;
}

QList<ExportFormat> availableFormats(const QList<TokenItem> &tokens)
{
    const bool timed = !spokenWords(tokens).isEmpty();
    QList<ExportFormat> formats;
    for (ExportFormat format : {ExportFormat::Text, ExportFormat::TimestampedText,
                                ExportFormat::Srt, ExportFormat::WebVtt, ExportFormat::Json})
        if (timed || !needsTimings(format))
            formats << format;
    return formats;
}

QString suggestedFileName(const QString &title, ExportFormat format)
{
    return fileStem(title) + u'.' + extension(format);
}

QByteArray render(ExportFormat format, const QString &title, const QString &text,
                  const QList<TokenItem> &tokens)
{
    switch (format) {
    case ExportFormat::Text:
        return plainText(text);
    case ExportFormat::TimestampedText:
        return timestampedText(spokenWords(tokens));
    case ExportFormat::Srt:
        return srt(cues(spokenWords(tokens)));
    case ExportFormat::WebVtt:
        return webVtt(cues(spokenWords(tokens)));
    case ExportFormat::Json:
        return json(title, text, spokenWords(tokens));
    }
    Q_UNREACHABLE();
}

} // namespace transcript_export
