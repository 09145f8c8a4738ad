#pragma once

#include "transcript_lines_model.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// A text selection over the transcript's lines that may span any number of paragraphs: from the
// point where it began (the anchor) to where it was last extended. A point is a line and an
// offset in that line's text; offset 0 of a line with chips also stands for its chips.
//
// Copying keeps the transcript's line pattern: a line whose start is selected carries its header
// as far as the markers on screen show it ("S1 [EN]: ", "S1: ", or none), so what is pasted reads
// like the transcript itself.
class VELLORA_APP_EXPORT TranscriptSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TranscriptLinesModel *lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(bool speakerMarkers MEMBER m_speakerMarkers NOTIFY changed)
    Q_PROPERTY(bool languageMarkers MEMBER m_languageMarkers NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
public:
    using QObject::QObject;

    TranscriptLinesModel *lines() const { return m_lines; }
    void setLines(TranscriptLinesModel *lines);

    Q_INVOKABLE void begin(int line, int offset);
    Q_INVOKABLE void extendTo(int line, int offset);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    bool isEmpty() const;

    // The selected part of `line`'s text as [start, end), or -1 for both when none of it is.
    Q_INVOKABLE int startIn(int line) const;
    Q_INVOKABLE int endIn(int line) const;
    // Whether the chips of `line` are in the selection.
    Q_INVOKABLE bool coversChips(int line) const;

    Q_INVOKABLE QString selectedText() const;
    // Puts the selected text on the system clipboard, as a text field's copy does.
    Q_INVOKABLE void copy() const;

signals:
    void changed();
    void linesChanged();

private:
    struct Point
    {
        int line = 0;
        int offset = 0;
        auto operator<=>(const Point &) const = default;
    };
    Point first() const { return std::min(m_anchor, m_head); }
    Point last() const { return std::max(m_anchor, m_head); }
    Point clamped(int line, int offset) const;
    int lengthOf(int line) const;
    QString headerOf(int line) const;
    void linesEdited();

    QPointer<TranscriptLinesModel> m_lines;
    Point m_anchor;
    Point m_head;
    bool m_speakerMarkers = false;
    bool m_languageMarkers = false;
};
