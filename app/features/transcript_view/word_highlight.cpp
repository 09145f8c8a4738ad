#include "word_highlight.h"

void WordHighlight::setTimedText(const QString &text, const QList<TokenItem> &tokens)
{
    m_timeline = WordTimeline(text, tokens);
    m_timedText = text;
    m_word = -1;
    emit wordChanged();
    setShownText(text);
}

void WordHighlight::setShownText(const QString &text)
{
    setActive(!m_timeline.isEmpty() && text == m_timedText);
}

void WordHighlight::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    follow(m_positionMs);
}

void WordHighlight::follow(qint64 positionMs)
{
    m_positionMs = positionMs;
    setWord(m_active ? m_timeline.wordAt(positionMs) : -1);
}

void WordHighlight::setWord(int word)
{
    if (word == m_word)
        return;
    m_word = word;
    emit wordChanged();
}

std::optional<qint64> WordHighlight::startOfWordAt(int textPosition) const
{
    const int word = m_active ? m_timeline.wordAtText(textPosition) : -1;
    if (word < 0)
        return std::nullopt;
    return m_timeline.at(word).startMs;
}
