import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Dialogs
import Vellora

// The live transcript, the recording status and the controls.
Item {
    id: transcribe
    required property DashboardController board

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Real-time Transcription"
                font.family: Theme.fontFamily
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Repeater {
                model: transcribe.board.transcript.trim().length > 0 ? [
                    { tip: "Copy", icon: transcribe.board.copied ? "check" : "content_copy" },
                    { tip: "Email", icon: "mail_outline" },
                    { tip: "Save to file", icon: "download" }
                ] : []
                delegate: IconButton {
                    required property var modelData
                    iconName: modelData.icon
                    tip: modelData.tip
                    onClicked: {
                        if (modelData.tip === "Copy")
                            transcribe.board._copyToClipboard()
                        else if (modelData.tip === "Email")
                            transcribe.board._emailTranscript()
                        else if (!transcribe.board.canShareNothing("save"))
                            saveDialog.open()
                    }
                }
            }
        }

        Button {
            Layout.fillWidth: true
            flat: true
            font.family: Theme.fontFamily
            font.capitalization: Font.MixedCase
            onClicked: chooserDialog.openWith(transcribe.board.selectedLanguageCodes)
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.color: Theme.divider
            }
            contentItem: RowLayout {
                spacing: 10
                Text { text: "language"; font.family: Theme.iconFamily; font.pixelSize: 20; color: Theme.primary }
                Text {
                    Layout.fillWidth: true
                    text: transcribe.board.languageButtonText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Text { text: "arrow_drop_down"; font.family: Theme.iconFamily; font.pixelSize: 22; color: Theme.mutedText }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: Theme.card
            border.color: Theme.divider
            Behavior on color { ColorAnimation { duration: Theme.themeChangeMs } }

            TranscriptView {
                anchors.fill: parent
                anchors.margins: 20
                board: transcribe.board
                visible: transcribe.board.transcript.length > 0 || transcribe.board.isRecording
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: transcribe.board.transcript.length === 0 && !transcribe.board.isRecording
                spacing: 8
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "mic_none"
                    font.family: Theme.iconFamily
                    font.pixelSize: 64
                    color: Theme.mutedText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Click \"Start Recording\" to begin transcription"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    color: Theme.mutedText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Or use keyboard shortcut: Ctrl+R"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.mutedText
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

            RowLayout {
                visible: transcribe.board.recordingState !== "pendingSave"
                spacing: 2
                IconButton {
                    iconName: "text_decrease"
                    tip: "Decrease font size"
                    onClicked: transcribe.board.changeFontSize(-1)
                }
                Text {
                    text: Math.round(transcribe.board.fontSize) + "px"
                    font.family: Theme.fontFamily
                    color: Theme.text
                }
                IconButton {
                    iconName: "text_increase"
                    tip: "Increase font size"
                    onClicked: transcribe.board.changeFontSize(1)
                }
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
                objectName: "mainButton"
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

    LanguageChooserDialog {
        id: chooserDialog
        board: transcribe.board
        Component.onCompleted: {
            if (transcribe.board.previewChooser)
                openWith(transcribe.board.selectedLanguageCodes)
        }
    }

    FileDialog {
        id: saveDialog
        title: "Save transcript"
        fileMode: FileDialog.SaveFile
        nameFilters: ["Text files (*.txt)"]
        defaultSuffix: "txt"
        currentFile: "file:///" + transcribe.board.suggestedFileName()
        onAccepted: transcribe.board._saveTranscriptToFile(selectedFile)
    }
}
