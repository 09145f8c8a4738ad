#include "word_timeline.h"

#include "spoken_words.h"

#include <algorithm>

namespace {

// A word is looked for only this far past the previous one: a word missing from the text must
// not pull every later word out of place.
constexpr int kSearchWindow = 200;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('\'');
}

// `word` at `from` or later within the window, as a whole word (not "in" inside "meeting").
int findWhole(const QString &text, const QString &word, int from)
{
    const QStringView window = QStringView(text).left(
        std::min<qsizetype>(text.size(), from + kSearchWindow + word.size()));
    for (int at = int(window.indexOf(word, from)); at >= 0;
         at = int(window.indexOf(word, at + 1))) {
        const int end = at + int(word.size());
        const bool startsWord =
            at == 0 || !isWordCharacter(text[at - 1]) || !isWordCharacter(word.front());
        const bool endsWord =
            end == text.size() || !isWordCharacter(text[end]) || !isWordCharacter(word.back());
        if (startsWord && endsWord)
            return at;
    }
    return -1;
}

} // namespace

WordTimeline::WordTimeline(const QString &text, const QList<TokenItem> &tokens)
{
    int cursor = 0;
    for (const SpokenWord &word : spokenWords(tokens)) {
        const int at = findWhole(text, word.text, cursor);
        if (at < 0)
            continue;
        const int end = at + int(word.text.size());
        // Times that run backwards would break the search; such a word keeps no time of its own.
        const qint64 start =
            m_entries.empty() ? word.startMs : std::max(word.startMs, m_entries.back().startMs);
        m_entries.push_back({start, std::max(word.endMs, start), at, end});
        cursor = end;
    }
}

int WordTimeline::wordAt(qint64 positionMs) const
{
    const auto after = std::upper_bound(
        m_entries.begin(), m_entries.end(), positionMs,
        [](qint64 position, const Entry &entry) { return position < entry.startMs; });
    if (after == m_entries.begin())
        return -1;
    const auto current = std::prev(after);
    if (positionMs > current->endMs + kLingerMs)
        return -1;
    return int(current - m_entries.begin());
}

int WordTimeline::wordAtText(int textPosition) const
{
    const auto after = std::upper_bound(
        m_entries.begin(), m_entries.end(), textPosition,
        [](int position, const Entry &entry) { return position < entry.textStart; });
    return after == m_entries.begin() ? -1 : int(std::prev(after) - m_entries.begin());
}
