import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// One transcript in the library: its title, the start of its text, length and date, whether a
// local recording is uploaded, and its actions.
ItemDelegate {
    id: card
    required property int index
    required property string title
    required property string preview
    required property string details
    required property int uploadMark
    readonly property bool isCurrent: ListView.isCurrentItem

    signal actionChosen(string action)

    width: ListView.view ? ListView.view.width - 12 : implicitWidth
    padding: 16
    Accessible.name: title
    Accessible.description: details
    background: Rectangle {
        radius: 14
        color: card.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.05) : Theme.card
        border.color: card.isCurrent && card.ListView.view.activeFocus ? Theme.primary : Theme.divider
        border.width: card.isCurrent && card.ListView.view.activeFocus ? 2 : 1
    }
    onClicked: actionChosen("open")

    contentItem: RowLayout {
        spacing: 14
        Text {
            Layout.alignment: Qt.AlignTop
            text: "description"
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: card.title
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.preview
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Theme.mutedText
            }
            RowLayout {
                spacing: 6
                Text {
                    text: card.details
                    font.pixelSize: 12
                    color: Theme.mutedText
                }
                Text {
                    visible: card.uploadMark !== LibraryRowsModel.NoMark
                    text: card.uploadMark === LibraryRowsModel.Uploaded ? "check_circle" : "cloud_upload"
                    font.family: Theme.iconFamily
                    font.pixelSize: 16
                    color: card.uploadMark === LibraryRowsModel.Uploaded ? "#16A34A" : Theme.mutedText
                }
            }
        }
        IconButton {
            iconName: "more_vert"
            tip: "Actions"
            Accessible.name: "More actions"
            Accessible.description: "Open, move, title or delete " + card.title
            onClicked: menu.popup()
            Menu {
                id: menu
                MenuItem { text: "Open"; onTriggered: card.actionChosen("open") }
                MenuItem { text: "Move to folder"; onTriggered: card.actionChosen("move") }
                MenuItem { text: "AI title"; onTriggered: card.actionChosen("aiTitle") }
                MenuSeparator {}
                MenuItem { text: "Delete"; onTriggered: card.actionChosen("delete") }
            }
        }
    }
}
