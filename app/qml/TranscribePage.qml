import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The live transcript, the recording status and the controls.
Item {
    id: transcribe
    required property DashboardController board

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 16

        Text {
            text: "Real-time Transcription"
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: Theme.card
            border.color: Theme.divider
            Behavior on color { ColorAnimation { duration: Theme.themeChangeMs } }

            ScrollView {
                id: scroller
                anchors.fill: parent
                anchors.margins: 20
                clip: true
                TextArea {
                    id: text
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    text: transcribe.board.transcript
                    placeholderText: transcribe.board.isRecording ? "Listening..." : "Press \"Start Recording\" to begin"
                    font.family: Theme.fontFamily
                    font.pixelSize: transcribe.board.fontSize
                    color: Theme.text
                    background: null
                    // Follows the text to its end as it grows.
                    onTextChanged: cursorPosition = length
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: transcribe.board.isRecording
            spacing: 10
            Rectangle { width: 10; height: 10; radius: 5; color: "#F44336" }
            Text { text: "Recording"; font.family: Theme.fontFamily; font.weight: Font.DemiBold; color: Theme.text }
            Text { text: "timer"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            Text {
                text: transcribe.board.elapsedText
                font.family: Theme.fontFamily
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            Text { text: "graphic_eq"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            Text { text: "Level"; font.family: Theme.fontFamily; color: Theme.mutedText }
            LevelMeter { level: transcribe.board.level }
            Text {
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignRight
                text: Math.round(Math.max(0, Math.min(1, transcribe.board.level)) * 100) + "%"
                font.family: Theme.fontFamily
                color: Theme.text
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            // After a stop with auto-save off.
            Button {
                visible: transcribe.board.recordingState === "pendingSave"
                text: "Discard"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: "#E53935"
                icon.source: ""
                onClicked: transcribe.board.discard()
            }
            Button {
                visible: transcribe.board.recordingState === "pendingSave"
                text: "Continue"
                highlighted: true
                font.capitalization: Font.MixedCase
                Material.accent: "#FB8C00"
                onClicked: transcribe.board.continueRecording()
            }
            Button {
                visible: transcribe.board.recordingState === "pendingSave"
                text: "Save"
                highlighted: true
                enabled: transcribe.board.canSave
                font.capitalization: Font.MixedCase
                Material.accent: "#2D6CF6"
                onClicked: transcribe.board.save()
            }

            Button {
                visible: transcribe.board.recordingState !== "pendingSave"
                text: "Clear"
                flat: true
                font.capitalization: Font.MixedCase
                enabled: transcribe.board.transcript.trim().length > 0 && !transcribe.board.isRecording
                onClicked: transcribe.board.clearTranscript()
            }
            Button {
                visible: transcribe.board.recordingState !== "pendingSave"
                Layout.preferredWidth: 210
                Layout.preferredHeight: 50
                highlighted: true
                enabled: !transcribe.board.isBusy
                font.family: Theme.fontFamily
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.accent: transcribe.board.isRecording ? "#E53935" : "#2D6CF6"
                text: transcribe.board.isBusy ? "Processing..." : transcribe.board.isRecording ? "Stop Recording" : "Start Recording"
                onClicked: transcribe.board.toggleRecording()
            }
        }
    }
}
