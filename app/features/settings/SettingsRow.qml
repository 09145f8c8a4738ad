import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// One row of a settings card: an icon, a title with a grey description under it, and whatever
// the row holds at its right (its children). A row with `clickable` set is a button.
ItemDelegate {
    id: row
    default property alias trailing: trailingArea.data
    property string iconName
    property string title
    property string description
    property color tone: Theme.text
    property color descriptionTone: Theme.mutedText
    property bool clickable: false

    Layout.fillWidth: true
    hoverEnabled: clickable
    down: clickable && pressed
    focusPolicy: clickable ? Qt.StrongFocus : Qt.NoFocus
    padding: 16
    Accessible.name: title
    Accessible.description: description
    background: Rectangle {
        color: row.clickable && row.hovered ? Qt.rgba(row.tone.r, row.tone.g, row.tone.b, 0.06) : "transparent"
        radius: 14
        FocusRing {
            control: row
            spread: 0
        }
    }

    contentItem: RowLayout {
        spacing: 14
        Text {
            visible: row.iconName.length > 0
            text: row.iconName
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: row.tone === Theme.text ? Theme.primary : row.tone
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 15
                font.weight: Font.Medium
                color: row.tone
            }
            Text {
                Layout.fillWidth: true
                visible: row.description.length > 0
                text: row.description
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: row.descriptionTone
            }
        }
        RowLayout {
            id: trailingArea
            spacing: 8
        }
    }
}
