#pragma once

#include "vellora_app_export.h"

#include <QList>
#include <QString>

namespace translation {

enum class Side { A, B };

// The partial text without the start it repeats from the end of the final text (the longest such
// overlap, counted in UTF-16 code units), for display.
VELLORA_APP_EXPORT QString stripOverlap(const QString &finalText, const QString &partialText);

// Both sides as one text: side A, a separator line, side B.
VELLORA_APP_EXPORT QString bothSides(const QString &textA, const QString &textB);

} // namespace translation

// A translation session as it was spoken: the final text of both sides in the order it arrived,
// one paragraph per turn of a side, each labelled with its language.
class VELLORA_APP_EXPORT BilingualTranscript
{
public:
    void clear();
    // The side's whole final text, grown to `wholeText`; `label` names the language of the part
    // that is new.
    void addFinal(translation::Side side, const QString &wholeText, const QString &label);
    bool isEmpty() const { return m_paragraphs.isEmpty(); }
    // "[Label] text" paragraphs separated by an empty line.
    QString text() const;

private:
    struct Paragraph
    {
        translation::Side side;
        QString label;
        QString text;
    };

    QList<Paragraph> m_paragraphs;
    QString m_finalA;
    QString m_finalB;
};
