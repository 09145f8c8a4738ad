#include "transcript_selection.h"

#include "clipboard.h"
#include "transcript_lines_model.h"

#include <algorithm>

void TranscriptSelection::setLines(TranscriptLinesModel *lines)
{
    if (lines == m_lines)
        return;
    if (m_lines)
        disconnect(m_lines, nullptr, this, nullptr);
    m_lines = lines;
    if (m_lines) {
        connect(m_lines, &QAbstractItemModel::dataChanged, this, &TranscriptSelection::linesEdited);
        connect(m_lines, &QAbstractItemModel::rowsRemoved, this, &TranscriptSelection::linesEdited);
        connect(m_lines, &QAbstractItemModel::modelReset, this, &TranscriptSelection::clear);
    }
    m_anchor = m_head = {};
    emit linesChanged();
    emit changed();
}

int TranscriptSelection::lengthOf(int line) const
{
    const QModelIndex index = m_lines ? m_lines->index(line) : QModelIndex();
    return index.isValid() ? int(index.data(TranscriptLinesModel::TextRole).toString().size()) : 0;
}

TranscriptSelection::Point TranscriptSelection::clamped(int line, int offset) const
{
    const int count = m_lines ? m_lines->rowCount() : 0;
    if (count == 0)
        return {};
    line = std::clamp(line, 0, count - 1);
    return {line, std::clamp(offset, 0, lengthOf(line))};
}

void TranscriptSelection::begin(int line, int offset)
{
    m_anchor = m_head = clamped(line, offset);
    emit changed();
}

void TranscriptSelection::extendTo(int line, int offset)
{
    const Point head = clamped(line, offset);
    if (head == m_head)
        return;
    m_head = head;
    emit changed();
}

void TranscriptSelection::selectAll()
{
    const int count = m_lines ? m_lines->rowCount() : 0;
    m_anchor = {};
    m_head = count > 0 ? Point{count - 1, lengthOf(count - 1)} : Point{};
    emit changed();
}

void TranscriptSelection::clear()
{
    m_anchor = m_head = {};
    emit changed();
}

bool TranscriptSelection::isEmpty() const
{
    return first() == last();
}

// The lines' texts change as a recording goes on: the selection keeps to what still exists. A
// line whose text changed draws its part again by itself, so only a selection that had to shrink
// is announced (announcing every event would redraw every selected line on screen).
void TranscriptSelection::linesEdited()
{
    const Point anchor = clamped(m_anchor.line, m_anchor.offset);
    const Point head = clamped(m_head.line, m_head.offset);
    if (anchor == m_anchor && head == m_head)
        return;
    m_anchor = anchor;
    m_head = head;
    emit changed();
}

int TranscriptSelection::startIn(int line) const
{
    if (isEmpty() || line < first().line || line > last().line)
        return -1;
    return std::min(line == first().line ? first().offset : 0, lengthOf(line));
}

int TranscriptSelection::endIn(int line) const
{
    if (startIn(line) < 0)
        return -1;
    return std::min(line == last().line ? last().offset : lengthOf(line), lengthOf(line));
}

bool TranscriptSelection::coversChips(int line) const
{
    return startIn(line) == 0 && (line != last().line || last().offset > 0) &&
           !headerOf(line).isEmpty();
}

QString TranscriptSelection::headerOf(int line) const
{
    const QModelIndex index = m_lines ? m_lines->index(line) : QModelIndex();
    if (!index.isValid() ||
        index.data(TranscriptLinesModel::KindRole).toInt() != TranscriptLinesModel::Styled)
        return {};
    QString header;
    if (m_speakerMarkers)
        header += index.data(TranscriptLinesModel::SpeakerRole).toString();
    if (m_languageMarkers) {
        if (!header.isEmpty())
            header += QLatin1Char(' ');
        header += QLatin1Char('[') + index.data(TranscriptLinesModel::LanguageRole).toString() +
                  QLatin1Char(']');
    }
    return header.isEmpty() ? header : header + QStringLiteral(": ");
}

QString TranscriptSelection::selectedText() const
{
    if (isEmpty())
        return {};
    QStringList parts;
    for (int line = first().line; line <= last().line; ++line) {
        const int start = startIn(line);
        const QString text = m_lines->index(line).data(TranscriptLinesModel::TextRole).toString();
        parts << (coversChips(line) ? headerOf(line) : QString()) +
                     text.mid(start, endIn(line) - start);
    }
    return parts.join(QLatin1Char('\n'));
}

void TranscriptSelection::copy() const
{
    if (!isEmpty())
        SystemClipboard().setText(selectedText());
}
