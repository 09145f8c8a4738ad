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
            Layout.minimumHeight: 48 // the same with or without the share buttons
            Text {
                Layout.fillWidth: true
                text: page.ai.aiMode ? "AI Editing" : "Real-time Transcription"
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Button {
                objectName: "aiBackButton"
                visible: page.ai.aiMode
                text: "Back"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: page.ai.back()
                contentItem: RowLayout {
                    spacing: 6
                    Text { text: "arrow_back"; font.family: Theme.iconFamily; font.pixelSize: 20; color: Theme.text }
                    Text { text: "Back"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.text }
                }
            }
            Repeater {
                // Made once: a model that followed the text would rebuild the buttons on every word.
                model: [
                    { tip: "Copy", name: "Copy transcript", icon: "content_copy", action: page._copyToClipboard,
                      description: "Copies the transcript to the clipboard" },
                    { tip: "Email", name: "Email transcript", icon: "mail_outline", action: page._emailTranscript,
                      description: "Opens a new e-mail with the transcript" },
                    { tip: "Save to file", name: "Save transcript to file", icon: "download", action: page.saveToFile,
                      description: "Saves the transcript as a text file" }
                ]
                delegate: IconButton {
                    required property var modelData
                    visible: page.ai.hasActiveText
                    iconName: modelData.tip === "Copy" && page.copied ? "check" : modelData.icon
                    tip: modelData.tip
                    Accessible.name: modelData.name
                    Accessible.description: modelData.description
                    onClicked: modelData.action()
                }
            }
        }

        Button {
            id: languageButton
            objectName: "languageButton"
            Layout.fillWidth: true
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: chooserDialog.openWith(page.selectedLanguageCodes)
            Accessible.name: page.languageButtonText
            Accessible.description: "Choose the languages spoken in the recording"
            background: Rectangle {
                radius: 10
                color: "transparent"
                border.color: Theme.divider
                FocusRing { control: languageButton }
            }
            contentItem: RowLayout {
                spacing: 10
                Text { text: "language"; font.family: Theme.iconFamily; font.pixelSize: 20; color: Theme.primary }
                Text {
                    Layout.fillWidth: true
                    text: page.languageButtonText
                    elide: Text.ElideRight
                    color: Theme.text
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
            border.color: transcriptView.activeFocus || aiTextArea.activeFocus ? Theme.primary : Theme.divider

            TranscriptView {
                id: transcriptView
                anchors.fill: parent
                anchors.margins: 20
                lines: RecordingManager.lines
                fontSize: page.fontSize
                speakerMarkers: page.speakerMarkers
                languageMarkers: page.languageMarkers
                visible: RecordingManager.showsTranscript && !page.ai.aiMode
            }
            ColumnLayout {
                // A tool at work in AI mode: what it is doing.
                anchors.centerIn: parent
                visible: page.ai.aiMode && page.ai.aiBusy
                spacing: 14
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                    Material.accent: Theme.recordBlue
                }
                Text {
                    objectName: "aiBusyLabel"
                    Layout.alignment: Qt.AlignHCenter
                    text: page.ai.aiBusyLabel
                    font.pixelSize: 15
                    color: Theme.mutedText
                }
            }
            ScrollView {
                anchors.fill: parent
                anchors.margins: 20
                visible: page.ai.aiMode && !page.ai.aiBusy
                TextArea {
                    id: aiTextArea
                    objectName: "aiText"
                    Accessible.name: "Edited text"
                    wrapMode: TextArea.Wrap
                    selectByMouse: true
                    text: page.ai.aiText
                    onTextChanged: page.ai.aiText = text
                    font.pixelSize: page.fontSize
                    color: Theme.text
                    background: null
                    padding: 0
                    LineSpacing {
                        document: aiTextArea.textDocument
                        lineHeight: page.fontSize * 1.4
                    }
                }
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: !RecordingManager.showsTranscript && !page.ai.aiMode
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
                    font.pixelSize: 16
                    color: Theme.mutedText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Or use keyboard shortcut: Ctrl+R"
                    font.pixelSize: 13
                    color: Theme.mutedText
                }
            }
        }

        AiToolsSection {
            Layout.fillWidth: true
            ai: page.ai
            visible: !RecordingManager.isRecording && page.ai.hasActiveText
        }

        RowLayout {
            Layout.fillWidth: true
            visible: RecordingManager.isRecording
            spacing: 10
            Rectangle { width: 10; height: 10; radius: 5; color: "#F44336" }
            Text { text: "Recording"; font.weight: Font.DemiBold; color: Theme.text }
            Text { text: "timer"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            TabularText {
                text: RecordingManager.elapsedText
            }
            Item { Layout.fillWidth: true }
            Text { text: "graphic_eq"; font.family: Theme.iconFamily; font.pixelSize: 18; color: Theme.mutedText }
            Text { text: "Level"; color: Theme.mutedText }
            LevelMeter { level: RecordingManager.level }
            Text {
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignRight
                text: RecordingManager.levelText
                color: Theme.text
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            // After a stop with auto-save off.
            ActionButton {
                objectName: "discardButton"
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Discard"
                iconName: "delete_outline"
                outlined: true
                tone: Theme.discardRed
                enabled: RecordingManager.canDiscard
                onClicked: RecordingManager.discardRecording()
            }
            ActionButton {
                objectName: "continueButton"
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Continue"
                iconName: "play_arrow"
                tone: Theme.continueOrange
                enabled: RecordingManager.canContinue
                onClicked: RecordingManager.continueStoppedRecording()
            }
            ActionButton {
                objectName: "saveButton"
                visible: RecordingManager.state === RecordingManager.PendingSave
                text: "Save"
                iconName: "save"
                tone: Theme.recordBlue
                enabled: RecordingManager.canSave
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
                    color: Theme.text
                }
                IconButton {
                    iconName: "text_increase"
                    tip: "Increase font size"
                    onClicked: page.changeFontSize(1)
                }
            }
            ActionButton {
                visible: RecordingManager.state !== RecordingManager.PendingSave
                text: "Clear"
                iconName: "clear"
                outlined: true
                enabled: RecordingManager.canClear
                onClicked: RecordingManager.clearTranscript()
            }
            ActionButton {
                visible: RecordingManager.state !== RecordingManager.PendingSave
                objectName: "mainButton"
                Layout.preferredWidth: 210
                implicitHeight: 50
                busy: RecordingManager.isBusy
                iconName: RecordingManager.isRecording ? "stop" : "mic"
                tone: RecordingManager.isRecording ? Theme.stopRed : Theme.recordBlue
                enabled: RecordingManager.canToggle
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
