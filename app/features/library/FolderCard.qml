import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// A folder in the library: its colour, name and how many files it holds.
ItemDelegate {
    id: card
    property string name
    property color tint: Theme.primary
    property string countText

    padding: 14
    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    Accessible.description: countText
    background: Rectangle {
        radius: 14
        color: card.hovered ? Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.05) : Theme.card
        border.color: Theme.divider
        FocusRing {
            control: card
            spread: 0
        }
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            width: 40
            height: 40
            radius: 10
            color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.18)
            Text {
                anchors.centerIn: parent
                text: "folder"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: card.tint
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: card.name
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                text: card.countText
                font.pixelSize: 12
                color: Theme.mutedText
            }
        }
        Text {
            text: "chevron_right"
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.mutedText
        }
    }
}
