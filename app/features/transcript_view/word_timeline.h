#pragma once

#include "transcripts.h"
#include "vellora_app_export.h"

#include <QList>
#include <QString>

#include <vector>

// Where each spoken word of a recording stands in its transcript text, so that playback can
// light up the word being heard and a word of the text can be played. Words the text does not
// hold (the recogniser's pieces and the stored text may differ) are left out.
class VELLORA_APP_EXPORT WordTimeline
{
public:
    struct Entry
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        int textStart = 0; // the word's characters in the text: [textStart, textEnd)
        int textEnd = 0;
    };

    // After a word ends, it stays the current word through a pause this long.
    static constexpr qint64 kLingerMs = 1000;

    WordTimeline() = default;
    WordTimeline(const QString &text, const QList<TokenItem> &tokens);

    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }
    const Entry &at(int index) const { return m_entries[size_t(index)]; }

    // The word heard at `positionMs`: the last one begun, unless a pause has followed it; -1
    // before the first word and in pauses. A binary search.
    int wordAt(qint64 positionMs) const;
    // The word at or just before the character `textPosition`; -1 before the first word.
    int wordAtText(int textPosition) const;

private:
    std::vector<Entry> m_entries; // in text order, which is time order
};
