#include "line_spacing.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

void LineSpacing::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    if (m_document)
        disconnect(m_document->textDocument(), nullptr, this, nullptr);
    m_document = document;
    if (m_document)
        connect(m_document->textDocument(), &QTextDocument::contentsChanged, this,
                &LineSpacing::apply);
    emit documentChanged();
    apply();
}

void LineSpacing::setLineHeight(qreal lineHeight)
{
    if (qFuzzyCompare(lineHeight, m_lineHeight))
        return;
    m_lineHeight = lineHeight;
    emit lineHeightChanged();
    apply();
}

void LineSpacing::apply()
{
    // Setting the format changes the contents too; that change is ours.
    if (!m_document || m_lineHeight <= 0 || m_applying)
        return;
    m_applying = true;
    QTextBlockFormat format;
    format.setLineHeight(m_lineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(m_document->textDocument());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}
