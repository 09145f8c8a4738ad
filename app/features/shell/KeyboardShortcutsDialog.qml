import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Every key the App answers to, by where it works; opened with F1 or Ctrl+?.
AppDialog {
    id: dialog
    title: "Keyboard shortcuts"
    width: 820

    // Where the dictation combination is known.
    SettingsPageController { id: settings }

    readonly property var sections: [
        { title: "Everywhere", shortcuts: [
            { keys: ["Tab", "Shift+Tab"], action: "Next or previous control" },
            { keys: ["Space"], action: "Press the focused button" },
            { keys: ["↑", "↓", "Return"], action: "Move in a list, choose" },
            { keys: ["Escape"], action: "Close a dialog or menu" },
            { keys: ["F1", "Ctrl+?"], action: "Show these shortcuts" },
            { keys: [settings.dictationShortcut], action: "Dictate into any application" }
        ] },
        { title: "Transcribe", shortcuts: [
            { keys: ["Ctrl+R"], action: "Start or stop recording" },
            { keys: ["Ctrl+A"], action: "Select the whole transcript" },
            { keys: ["Ctrl+C"], action: "Copy the selected text" }
        ] },
        { title: "Transcripts", shortcuts: [
            { keys: ["Ctrl+F"], action: "Search transcripts" },
            { keys: ["Return"], action: "Open the transcript" },
            { keys: ["Delete"], action: "Delete the transcript" }
        ] },
        { title: "An open transcript", shortcuts: [
            { keys: ["Space"], action: "Play or pause the recording" },
            { keys: ["←", "→"], action: "5 seconds back or on" }
        ] }
    ]

    contentItem: GridLayout {
        objectName: "keyboardShortcuts"
        columns: 2
        columnSpacing: 32
        rowSpacing: 16

        Repeater {
            model: dialog.sections
            delegate: ColumnLayout {
                required property var modelData
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 8

                Text {
                    text: modelData.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.4
                    color: Theme.mutedText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: modelData.shortcuts
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 12
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.keys.join(" or ") + ": " + modelData.action

                        Row {
                            Layout.preferredWidth: 160
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            Repeater {
                                model: modelData.keys
                                delegate: KeyCaps {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            text: modelData.action
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }
}
