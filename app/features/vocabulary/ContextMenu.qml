import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "My Vocabulary": names, terms and other words the recogniser should expect, as one text.
Item {
    id: vocabularyPage

    ContextMenuController { id: vocabulary }

    ColumnLayout {
        width: Math.min(parent.width - 56, 980)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 28
        anchors.bottomMargin: 28
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: "Vocabulary / Context Hints"
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            ActionButton {
                objectName: "reloadButton"
                text: "Reload"
                iconName: "refresh"
                outlined: true
                enabled: vocabulary.canReload
                onClicked: vocabulary.reload()
            }
            ActionButton {
                objectName: "saveButton"
                text: vocabulary.isSaving ? "Saving..." : "Save"
                iconName: "save"
                tone: Theme.recordBlue
                busy: vocabulary.isSaving
                enabled: vocabulary.canSave
                onClicked: vocabulary.save()
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Add hints like names, terms, or custom vocabulary. Separate items with commas."
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.mutedText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: Theme.card
            border.color: field.activeFocus ? Theme.primary : Theme.divider

            ScrollView {
                anchors.fill: parent
                anchors.margins: 4
                TextArea {
                    id: field
                    objectName: "vocabularyField"
                    Accessible.name: "Vocabulary / Context Hints"
                    Accessible.description: "Add hints like names, terms, or custom vocabulary. Separate items with commas."
                    text: vocabulary.text
                    onTextChanged: vocabulary.text = text
                    wrapMode: TextArea.Wrap
                    font.pixelSize: 15
                    color: Theme.text
                    placeholderText: "Ana Novak, Northwind Traders, Ljubljana, tachycardia, Project Aurora, ..."
                    placeholderTextColor: Theme.mutedText
                    background: null
                    padding: 14
                    selectByMouse: true
                }
            }

            // While the text is on its way, it cannot be edited.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: vocabulary.isLoading
                color: Qt.rgba(Theme.card.r, Theme.card.g, Theme.card.b, 0.7)
                MouseArea { anchors.fill: parent }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
        }

        RowLayout {
            spacing: 8
            Text {
                text: "info_outline"
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.mutedText
            }
            Text {
                text: "Tip: Keep it short. This is used to improve transcription and AI tools."
                font.pixelSize: 13
                color: Theme.mutedText
            }
        }
    }
}
