import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Vellora

// One transcript of the library, in place of the list: title and details, the processing state,
// the text, sharing, renaming, deleting and the font size.
Item {
    id: page
    objectName: "transcriptViewPage"
    // The library page that opened it.
    required property var library

    TranscriptViewPageController {
        id: view
        onRenamed: name => page.library.renameOpened(name)
        onDeleted: page.library.forgetOpened()
        onTitleSuggested: title => renameDialog.fieldText = title
        onTitleSuggestionFailed: renameDialog.fieldText = renameDialog.textBeforeSuggestion
    }
    Component.onCompleted: view.openFrom(library)

    // Playback from the keyboard while the recording can play; modal dialogs hold the keys while
    // open, and a focused button keeps Space for itself (every button is a T.AbstractButton; the
    // AbstractButton of QtQuick.Controls is the style's own type, which no other button derives from).
    readonly property bool keysPlay: visible && view.player.ready && view.player.hasSound
    readonly property bool buttonHasFocus: Window.activeFocusItem instanceof T.AbstractButton
    Shortcut {
        sequence: "Space"
        enabled: page.keysPlay && !page.buttonHasFocus
        onActivated: view.player.togglePlay()
    }
    Shortcut {
        sequence: "Left"
        enabled: page.keysPlay
        onActivated: view.player.skip(-5000)
    }
    Shortcut {
        sequence: "Right"
        enabled: page.keysPlay
        onActivated: view.player.skip(5000)
    }

    component Chip: Rectangle {
        property alias text: label.text
        property color tone
        implicitWidth: label.implicitWidth + 16
        implicitHeight: 22
        radius: 11
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
        Text {
            id: label
            anchors.centerIn: parent
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: parent.tone
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            IconButton {
                objectName: "backToListButton"
                iconName: "arrow_back"
                tip: "Back to list"
                onClicked: page.library.closeOpened()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "viewTitle"
                    Layout.fillWidth: true
                    text: view.title
                    elide: Text.ElideRight
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: Theme.text
                }
                RowLayout {
                    spacing: 8
                    Text {
                        text: view.details
                        font.pixelSize: 13
                        color: Theme.mutedText
                    }
                    Chip {
                        visible: view.isRemotePending
                        text: "Processing"
                        tone: Theme.continueOrange
                    }
                    Chip {
                        visible: view.isRemoteFailed
                        text: "Failed"
                        tone: Theme.discardRed
                    }
                }
            }
            IconButton {
                objectName: "checkStatusButton"
                visible: view.isRemotePending
                iconName: "refresh"
                tip: "Check status"
                Accessible.description: "Ask whether the transcription has finished"
                onClicked: view.checkStatus()
            }
            Repeater {
                model: [
                    { tip: "Copy", name: "Copy transcript", icon: view.copied ? "check" : "content_copy",
                      action: view.copyText, description: "Copies the transcript to the clipboard" },
                    { tip: "Email", name: "Email transcript", icon: "mail_outline",
                      action: view.emailText, description: "Opens a new e-mail with the transcript" },
                    { tip: "Save to file", name: "Save transcript to file", icon: "download",
                      action: view.saveToFile, description: "Saves the transcript as a text file" }
                ]
                delegate: IconButton {
                    required property var modelData
                    enabled: view.text.length > 0
                    iconName: modelData.icon
                    tip: modelData.tip
                    Accessible.name: modelData.name
                    Accessible.description: modelData.description
                    onClicked: modelData.action()
                }
            }
            IconButton {
                objectName: "transcriptMenuButton"
                iconName: "more_vert"
                tip: "More"
                Accessible.name: "More actions"
                Accessible.description: "Rename, export or delete the transcript"
                onClicked: menu.popup()
                Menu {
                    id: menu
                    MenuItem {
                        text: "Rename"
                        onTriggered: renameDialog.open()
                    }
                    Menu {
                        id: exportMenu
                        title: "Export"
                        Instantiator {
                            model: view.exportFormats
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "export_" + modelData.format
                                text: modelData.label
                                onTriggered: view.exportAs(modelData.format)
                            }
                            onObjectAdded: (index, item) => exportMenu.insertItem(index, item)
                            onObjectRemoved: (index, item) => exportMenu.removeItem(item)
                        }
                    }
                    MenuSeparator {}
                    MenuItem {
                        text: "Delete"
                        Material.foreground: Theme.discardRed
                        onTriggered: deleteDialog.open()
                    }
                }
            }
        }

        Rectangle {
            // The recording: play or pause, where it is, and a slider to move in it.
            objectName: "playerBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            visible: view.hasPlayableAudio
            radius: 14
            color: Theme.card
            border.color: Theme.divider

            BusyIndicator {
                anchors.centerIn: parent
                visible: !view.player.ready
                running: visible
                Material.accent: Theme.recordBlue
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 18
                spacing: 12
                visible: view.player.ready
                AbstractButton {
                    id: playButton
                    objectName: "playButton"
                    implicitWidth: 42
                    implicitHeight: 42
                    Accessible.name: view.player.playing ? "Pause" : "Play"
                    enabled: view.player.hasSound
                    opacity: enabled ? 1 : 0.4
                    ToolTip.visible: hovered && !enabled
                    ToolTip.text: "No sound output device found"
                    onClicked: view.player.togglePlay()
                    background: Rectangle {
                        radius: width / 2
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#0169FF" }
                            GradientStop { position: 1; color: "#009DFF" }
                        }
                        FocusRing { control: playButton }
                    }
                    contentItem: Text {
                        text: view.player.playing ? "pause" : "play_arrow"
                        font.family: Theme.iconFamily
                        font.pixelSize: 26
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                TabularText {
                    objectName: "playerPosition"
                    text: view.player.positionText
                    font.pixelSize: 13
                    color: Theme.mutedText
                }
                Slider {
                    id: seekBar
                    objectName: "seekBar"
                    Layout.fillWidth: true
                    from: 0
                    to: view.player.length
                    Material.accent: Theme.recordBlue
                    Accessible.name: "Playback position"
                    onMoved: view.player.seek(Math.floor(value))
                    Binding on value {
                        when: !seekBar.pressed
                        value: view.player.position
                    }
                }
                TabularText {
                    text: view.player.lengthText
                    font.pixelSize: 13
                    color: Theme.mutedText
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: Theme.card
            border.color: transcriptText.hasFocus ? Theme.primary : Theme.divider

            ColumnLayout {
                anchors.centerIn: parent
                visible: view.isRemotePending
                spacing: 14
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                    Material.accent: Theme.recordBlue
                }
                Text {
                    text: "Transcription in progress…"
                    font.pixelSize: 15
                    color: Theme.mutedText
                }
            }

            TimedTranscriptText {
                id: transcriptText
                anchors.fill: parent
                anchors.margins: 20
                visible: !view.isRemotePending
                text: view.text
                fontSize: view.fontSize
                markStart: view.highlight.start
                markEnd: view.highlight.end
                onWordChosen: textPosition => view.playFromText(textPosition)
            }

            Rectangle {
                // A tool at work: the text waits under a veil.
                objectName: "aiBusyVeil"
                anchors.fill: parent
                radius: parent.radius
                visible: view.aiBusy
                color: Qt.rgba(Theme.card.r, Theme.card.g, Theme.card.b, 0.85)
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                    Material.accent: Theme.recordBlue
                }
            }
        }

        RowLayout {
            // How to find the words in the recording, where they can be found.
            objectName: "playbackHint"
            visible: view.highlight.active && view.player.ready && view.player.hasSound && !view.isRemotePending
            spacing: 6
            Text { text: "touch_app"; font.family: Theme.iconFamily; font.pixelSize: 16; color: Theme.mutedText }
            Text {
                Layout.fillWidth: true
                text: "Double-click a word to play from there  ·  Space: play or pause  ·  ← →: 5 seconds back or on"
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.mutedText
            }
        }

        Flickable {
            objectName: "aiToolsRow"
            Layout.fillWidth: true
            Layout.preferredHeight: toolRow.implicitHeight
            visible: view.toolButtons.length > 0
            contentWidth: toolRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: toolRow
                spacing: 8
                Repeater {
                    model: view.toolButtons
                    delegate: ActionButton {
                        required property var modelData
                        required property int index
                        text: modelData.label
                        iconName: modelData.icon
                        outlined: true
                        enabled: !view.aiBusy
                        onClicked: view.runTool(index)
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            IconButton {
                iconName: "text_decrease"
                tip: "Decrease font size"
                onClicked: view.changeFontSize(-1)
            }
            TabularText {
                objectName: "fontSizeText"
                text: Math.round(view.fontSize) + "px"
                font.pixelSize: 14
                color: Theme.text
            }
            IconButton {
                iconName: "text_increase"
                tip: "Increase font size"
                onClicked: view.changeFontSize(1)
            }
            Item { implicitWidth: 24 }
            ActionButton {
                objectName: "resetButton"
                text: "Reset"
                iconName: "restore"
                outlined: true
                onClicked: view.reset()
            }
        }
    }

    TextInputDialog {
        id: renameDialog
        property string textBeforeSuggestion
        title: "Rename transcription"
        placeholder: "Enter name"
        initialText: view.title
        assistText: "AI Generate"
        confirmText: "Save"
        onAssistChosen: {
            textBeforeSuggestion = fieldText
            fieldText = "Generating..."
            view.suggestTitle()
        }
        onEntered: name => view.rename(name)
    }
    ConfirmDialog {
        id: deleteDialog
        title: "Delete transcription?"
        text: "This will delete the transcription and any associated audio files. This action cannot be undone."
        confirmText: "Delete"
        onConfirmed: view.deleteTranscript()
    }
}
