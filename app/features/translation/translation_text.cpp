#include "translation_text.h"

#include <QStringList>

QString translation::stripOverlap(const QString &finalText, const QString &partialText)
{
    if (finalText.isEmpty() || partialText.isEmpty())
        return partialText;
    for (qsizetype n = std::min(finalText.size(), partialText.size()); n > 0; --n)
        if (finalText.endsWith(QStringView(partialText).left(n)))
            return partialText.mid(n);
    return partialText;
}

QString translation::bothSides(const QString &textA, const QString &textB)
{
    return textA + QStringLiteral("\n\n---\n\n") + textB;
}

void BilingualTranscript::clear()
{
    m_paragraphs.clear();
    m_finalA.clear();
    m_finalB.clear();
}

void BilingualTranscript::addFinal(translation::Side side, const QString &wholeText,
                                   const QString &label)
{
    QString &known = side == translation::Side::A ? m_finalA : m_finalB;
    const QString added = wholeText.startsWith(known) ? wholeText.mid(known.size()) : wholeText;
    known = wholeText;
    if (added.trimmed().isEmpty() && (m_paragraphs.isEmpty() || m_paragraphs.last().side != side))
        return;
    if (!m_paragraphs.isEmpty() && m_paragraphs.last().side == side &&
        m_paragraphs.last().label == label)
        m_paragraphs.last().text += added;
    else
        m_paragraphs.append({side, label, added});
}

QString BilingualTranscript::text() const
{
    QStringList paragraphs;
    for (const Paragraph &paragraph : m_paragraphs)
        paragraphs << QLatin1Char('[') + paragraph.label + QStringLiteral("] ") +
                          paragraph.text.trimmed();
    return paragraphs.join(QStringLiteral("\n\n"));
}
