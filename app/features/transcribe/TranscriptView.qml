import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The transcript as paragraphs, each opened by its speaker and language chips when those markers
// are on; follows the text to its end as it grows.
ListView {
    id: view
    required property TranscribePageController page
    clip: true
    spacing: 0
    model: RecordingManager.lines
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    onCountChanged: Qt.callLater(view.positionViewAtEnd)
    Connections {
        target: RecordingManager
        function onTranscriptChanged() { Qt.callLater(view.positionViewAtEnd) }
    }

    delegate: Item {
        id: line
        required property int kind
        required property string text
        required property string speaker
        required property color speakerColor
        required property string languageLabel
        width: view.width - 12
        height: kind === TranscriptLinesModel.Gap ? 8 : column.implicitHeight + (kind === TranscriptLinesModel.Styled ? 12 : 8)

        ColumnLayout {
            id: column
            visible: line.kind !== TranscriptLinesModel.Gap
            y: line.kind === TranscriptLinesModel.Styled ? 0 : 4
            width: parent.width
            spacing: 6

            RowLayout {
                visible: line.kind === TranscriptLinesModel.Styled && (view.page.speakerMarkers || view.page.languageMarkers)
                spacing: 6
                Rectangle {
                    visible: view.page.speakerMarkers
                    implicitWidth: speakerText.implicitWidth + 16
                    implicitHeight: speakerText.implicitHeight + 6
                    radius: 8
                    color: Qt.rgba(line.speakerColor.r, line.speakerColor.g, line.speakerColor.b, 0.12)
                    Text {
                        id: speakerText
                        anchors.centerIn: parent
                        text: line.speaker
                        color: line.speakerColor
                        font.family: Theme.fontFamily
                        font.pixelSize: view.page.fontSize
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle {
                    visible: view.page.languageMarkers
                    implicitWidth: languageText.implicitWidth + 20
                    implicitHeight: languageText.implicitHeight + 6
                    radius: 20
                    color: "#E5E5E5"
                    Text {
                        id: languageText
                        anchors.centerIn: parent
                        text: line.languageLabel
                        color: "#1E293B"
                        font.family: Theme.fontFamily
                        font.pixelSize: view.page.fontSize * 0.95
                        font.weight: Font.DemiBold
                    }
                }
            }
            TextEdit {
                Layout.fillWidth: true
                text: line.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: view.page.fontSize
            }
        }
    }
}
