import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The transcript as paragraphs, each opened by its speaker and language chips when those markers
// are on; follows the text to its end as it grows. The paragraphs read as one text: a selection
// made with the mouse may run across any of them, and Ctrl+C copies it.
//
// Only the paragraphs on screen exist as items, so a long recording costs no more to show than a
// short one; the selection lives beside them and each paragraph draws its own part of it. A screen
// reader finds a list of paragraphs, each read with its speaker.
ListView {
    id: view
    required property TranscriptLinesModel lines
    property real fontSize: 16
    property bool speakerMarkers: false
    property bool languageMarkers: false

    readonly property real lineHeight: Math.round(fontSize * 1.5)
    readonly property real scrollBarSpace: 12

    clip: true
    spacing: 0
    model: lines
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List
    Accessible.name: "Transcript"

    onCountChanged: Qt.callLater(view.positionViewAtEnd)
    Connections {
        target: view.lines
        function onDataChanged() { Qt.callLater(view.positionViewAtEnd) }
    }

    TranscriptSelection {
        id: selection
        lines: view.lines
        speakerMarkers: view.speakerMarkers
        languageMarkers: view.languageMarkers
    }

    Keys.onPressed: event => {
        if (event.matches(StandardKey.Copy)) {
            selection.copy()
            event.accepted = true
        } else if (event.matches(StandardKey.SelectAll)) {
            selection.selectAll()
            event.accepted = true
        }
    }

    // The line and offset under a point of the view; past the last paragraph is its end.
    function pointAt(x, y) {
        if (count === 0)
            return null
        const contentPoint = Qt.point(x + contentX, Math.max(0, y) + contentY)
        const line = indexAt(1, contentPoint.y)
        if (line < 0)
            return { line: count - 1, offset: 1 << 30 }
        const paragraph = itemAtIndex(line)
        const inParagraph = paragraph.mapFromItem(view, x, Math.max(0, y))
        return { line: line, offset: paragraph.offsetAt(inParagraph.x, inParagraph.y) }
    }

    MouseArea {
        id: pointer
        parent: view
        anchors.fill: parent
        anchors.rightMargin: view.scrollBarSpace
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.IBeamCursor
        preventStealing: true

        onPressed: mouse => {
            view.forceActiveFocus()
            const point = view.pointAt(mouse.x, mouse.y)
            if (!point)
                return
            if (mouse.modifiers & Qt.ShiftModifier)
                selection.extendTo(point.line, point.offset)
            else
                selection.begin(point.line, point.offset)
        }
        onPositionChanged: mouse => {
            const point = view.pointAt(mouse.x, mouse.y)
            if (point)
                selection.extendTo(point.line, point.offset)
        }
        onDoubleClicked: mouse => {
            const point = view.pointAt(mouse.x, mouse.y)
            if (!point)
                return
            const word = view.itemAtIndex(point.line).wordAt(point.offset)
            selection.begin(point.line, word.start)
            selection.extendTo(point.line, word.end)
        }

        // Dragging past the top or bottom edge scrolls on, as a text field does.
        Timer {
            interval: 16
            repeat: true
            running: pointer.pressed && (pointer.mouseY < 0 || pointer.mouseY > pointer.height)
            onTriggered: {
                const step = pointer.mouseY < 0 ? pointer.mouseY : pointer.mouseY - pointer.height
                const bottom = Math.max(view.originY, view.contentHeight + view.originY - view.height)
                view.contentY = Math.max(view.originY, Math.min(bottom, view.contentY + step / 2))
                const point = view.pointAt(pointer.mouseX, Math.min(pointer.mouseY, pointer.height - 1))
                if (point)
                    selection.extendTo(point.line, point.offset)
            }
        }
    }

    delegate: Item {
        id: paragraph
        required property int index
        required property int kind
        required property string text
        required property string speaker
        required property color speakerColor
        required property string languageLabel

        readonly property bool styled: kind === TranscriptLinesModel.Styled
        readonly property bool showsChips: styled && (view.speakerMarkers || view.languageMarkers)

        width: view.width - view.scrollBarSpace
        height: kind === TranscriptLinesModel.Gap ? 8 : column.implicitHeight + (styled ? 12 : 8)
        Accessible.role: Accessible.ListItem
        Accessible.name: showsChips && view.speakerMarkers ? speaker + ": " + text : text
        Accessible.ignored: kind === TranscriptLinesModel.Gap

        // Where a point of this paragraph falls in its text: the chips stand before the first
        // character.
        function offsetAt(x, y) {
            if (kind === TranscriptLinesModel.Gap)
                return 0
            const inBody = body.mapFromItem(paragraph, x, y)
            return inBody.y < 0 ? 0 : body.positionAt(inBody.x, inBody.y)
        }
        function wordAt(offset) {
            body.cursorPosition = offset
            body.selectWord()
            const word = { start: body.selectionStart, end: body.selectionEnd }
            showSelection()
            return word
        }
        function showSelection() {
            const start = selection.startIn(index)
            if (start < 0)
                body.deselect()
            else
                body.select(start, selection.endIn(index))
            header.selected = selection.coversChips(index)
        }
        Component.onCompleted: showSelection()
        onTextChanged: showSelection()
        Connections {
            target: selection
            function onChanged() { paragraph.showSelection() }
        }

        ColumnLayout {
            id: column
            visible: paragraph.kind !== TranscriptLinesModel.Gap
            y: paragraph.styled ? 0 : 4
            width: parent.width
            spacing: 6

            Item {
                id: header
                property bool selected: false
                visible: paragraph.showsChips
                implicitWidth: chips.implicitWidth
                implicitHeight: chips.implicitHeight

                Rectangle {
                    anchors.fill: chips
                    anchors.margins: -3
                    radius: 10
                    visible: header.selected
                    color: Theme.selection
                }
                RowLayout {
                    id: chips
                    spacing: 6

                    Rectangle {
                        visible: view.speakerMarkers
                        implicitWidth: speakerText.implicitWidth + 16
                        implicitHeight: speakerText.implicitHeight + 6
                        radius: 8
                        color: Qt.rgba(paragraph.speakerColor.r, paragraph.speakerColor.g, paragraph.speakerColor.b, 0.12)
                        Text {
                            id: speakerText
                            anchors.centerIn: parent
                            text: paragraph.speaker
                            color: paragraph.speakerColor
                            font.pixelSize: view.fontSize
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        visible: view.languageMarkers
                        implicitWidth: languageText.implicitWidth + 20
                        implicitHeight: languageText.implicitHeight + 6
                        radius: 20
                        color: "#E5E5E5"
                        Text {
                            id: languageText
                            anchors.centerIn: parent
                            text: paragraph.languageLabel
                            color: "#1E293B"
                            font.pixelSize: view.fontSize * 0.95
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
            TextEdit {
                id: body
                objectName: "paragraph"
                Layout.fillWidth: true
                text: paragraph.text
                readOnly: true
                selectByMouse: false
                activeFocusOnPress: false
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                selectionColor: Theme.selection
                selectedTextColor: Theme.text
                font.pixelSize: view.fontSize

                LineSpacing {
                    document: body.textDocument
                    lineHeight: view.lineHeight
                }
            }
        }
    }
}
