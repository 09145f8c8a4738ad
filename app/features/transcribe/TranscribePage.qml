import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The live transcript, the recording status and the controls.
Item {
    id: transcribe

    TranscribePageController { id: page }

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
                model: RecordingManager.hasTranscript ? [
                    { tip: "Copy", icon: page.copied ? "check" : "content_copy", action: page._copyToClipboard },
                    { tip: "Email", icon: "mail_outline", action: page._emailTranscript },
                    { tip: "Save to file", icon: "download", action: page.saveToFile }
                ] : []
                delegate: IconButton {
                    required property var modelData
                    iconName: modelData.icon
                    tip: modelData.tip
                    onClicked: modelData.action()
                }
            }
        }

        Button {
            objectName: "languageButton"
            Layout.fillWidth: true
            flat: true
            font.family: Theme.fontFamily
            font.capitalization: Font.MixedCase
            onClicked: chooserDialog.openWith(page.selectedLanguageCodes)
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
                    text: page.languageButtonText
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
                page: page
                visible: RecordingManager.showsTranscript
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: !RecordingManager.showsTranscript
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
            visible: RecordingManager.isRecording
            spacing: 10
            Rectangle { width: 10; height: 10; radius: 5; color: "#F44336" }
            Text { text: "Recording"; font.family: Theme.fontFamily; font.weight: Font.DemiBold; color: Theme.text }
            Text { text: "timer"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            Text {
                text: RecordingManager.elapsedText
                font.family: Theme.fontFamily
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            Text { text: "graphic_eq"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            Text { text: "Level"; font.family: Theme.fontFamily; color: Theme.mutedText }
            LevelMeter { level: RecordingManager.level }
            Text {
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignRight
                text: RecordingManager.levelText
                font.family: Theme.fontFamily
                color: Theme.text
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            // After a stop with auto-save off.
            Button {
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Discard"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: "#E53935"
                enabled: RecordingManager.canDiscard
                onClicked: RecordingManager.discardRecording()
            }
            Button {
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Continue"
                highlighted: true
                font.capitalization: Font.MixedCase
                enabled: RecordingManager.canContinue
                Material.accent: "#FB8C00"
                onClicked: RecordingManager.continueStoppedRecording()
            }
            Button {
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Save"
                highlighted: true
                enabled: RecordingManager.canSave
                font.capitalization: Font.MixedCase
                Material.accent: "#2D6CF6"
                onClicked: RecordingManager.saveRecording()
            }

            RowLayout {
                visible: RecordingManager.state !== RecordingManager.PendingSave
                spacing: 2
                IconButton {
                    iconName: "text_decrease"
                    tip: "Decrease font size"
                    onClicked: page.changeFontSize(-1)
                }
                Text {
                    text: Math.round(page.fontSize) + "px"
                    font.family: Theme.fontFamily
                    color: Theme.text
                }
                IconButton {
                    iconName: "text_increase"
                    tip: "Increase font size"
                    onClicked: page.changeFontSize(1)
                }
            }
            Button {
                visible: RecordingManager.state !== RecordingManager.PendingSave
                text: "Clear"
                flat: true
                font.capitalization: Font.MixedCase
                enabled: RecordingManager.canClear
                onClicked: RecordingManager.clearTranscript()
            }
            Button {
                visible: RecordingManager.state !== RecordingManager.PendingSave
                objectName: "mainButton"
                Layout.preferredWidth: 210
                Layout.preferredHeight: 50
                highlighted: true
                enabled: RecordingManager.canToggle
                font.family: Theme.fontFamily
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.accent: RecordingManager.isRecording ? "#E53935" : "#2D6CF6"
                text: RecordingManager.toggleText
                onClicked: RecordingManager.toggleRecording()
            }
        }
    }

    LanguageChooserDialog {
        id: chooserDialog
        page: page
    }
}
