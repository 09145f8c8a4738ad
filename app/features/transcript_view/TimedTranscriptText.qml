import QtQuick
import QtQuick.Controls
import Vellora

// A transcript's text, read-only, with the word being heard marked behind it: the text itself
// never changes, so it never reflows. The marked word stays in sight unless the reader has
// scrolled away from it. Double-click (or Ctrl+click) a word to play from there.
ScrollView {
    id: scroller
    property alias text: body.text
    property real fontSize: 17
    // The marked word's characters, [start, end); -1 for none.
    property int markStart: -1
    property int markEnd: -1
    signal wordChosen(int textPosition)

    readonly property Flickable flick: contentItem
    readonly property bool hasFocus: body.activeFocus

    // Where a word sits in the text, kept current as the layout changes (width, font size).
    function wordRect(start, end) {
        const first = body.positionToRectangle(start)
        const last = body.positionToRectangle(end)
        const width = last.y === first.y ? last.x - first.x : body.width - first.x
        return Qt.rect(first.x, first.y, width, first.height)
    }

    // Follows the word down (or up) the page, as long as the last word marked was in view.
    function keepInSight(previous, next) {
        const top = flick.contentY
        const bottom = top + flick.height
        const wasInView = previous.height === 0 || (previous.y + previous.height > top && previous.y < bottom)
        if (!wasInView || (next.y >= top && next.y + next.height <= bottom))
            return
        const target = next.y - flick.height / 3
        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height))
    }

    TextArea {
        id: body
        objectName: "transcriptText"
        Accessible.name: "Transcript"
        readOnly: true
        selectByMouse: true
        wrapMode: TextArea.Wrap
        font.pixelSize: scroller.fontSize
        color: Theme.text
        background: null
        padding: 0
        LineSpacing {
            document: body.textDocument
            lineHeight: scroller.fontSize * 1.5
        }

        Rectangle {
            id: mark
            objectName: "spokenWord"
            z: -1
            visible: scroller.markStart >= 0
            property rect area: Qt.rect(0, 0, 0, 0)
            x: area.x - 3
            y: area.y
            width: area.width + 6
            height: area.height
            radius: 4
            color: Theme.spokenWord

            // Hidden in a pause, the mark keeps the last word's place: whether the reader has
            // scrolled away from it decides whether the next word is followed.
            function place() {
                if (!mark.visible)
                    return
                const next = scroller.wordRect(scroller.markStart, scroller.markEnd)
                scroller.keepInSight(mark.area, next)
                mark.area = next
            }
            Connections {
                target: scroller
                // Both ends change for one word: place it once, when both are set.
                function onMarkStartChanged() { Qt.callLater(mark.place) }
                function onMarkEndChanged() { Qt.callLater(mark.place) }
            }
            Connections {
                target: body
                function onWidthChanged() { Qt.callLater(mark.place) }
                function onContentHeightChanged() { Qt.callLater(mark.place) }
            }
        }

        TapHandler {
            acceptedModifiers: Qt.NoModifier
            onDoubleTapped: eventPoint => scroller.wordChosen(body.positionAt(eventPoint.position.x, eventPoint.position.y))
        }
        TapHandler {
            acceptedModifiers: Qt.ControlModifier
            onTapped: eventPoint => scroller.wordChosen(body.positionAt(eventPoint.position.x, eventPoint.position.y))
        }
    }
}
