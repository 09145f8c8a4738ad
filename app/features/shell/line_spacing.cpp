#include "line_spacing.h"

#include <QTextBlock>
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
    // Only blocks without the height are touched: a paragraph typed into an edited text takes
    // its neighbour's format, so typing costs nothing here and leaves no step in the undo stack.
    QTextDocument *document = m_document->textDocument();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat current = block.blockFormat();
        if (current.lineHeightType() == QTextBlockFormat::FixedHeight &&
            qFuzzyCompare(current.lineHeight(), m_lineHeight))
            continue;
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
    m_applying = false;
}
