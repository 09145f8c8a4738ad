import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// One tool of the dashboard's AI row: its icon in the accent blue and its label, cut short when
// too long for the fixed width.
AbstractButton {
    id: button
    property string iconName
    implicitWidth: 118
    implicitHeight: 38
    hoverEnabled: true
    font.pixelSize: 12
    font.weight: Font.Medium
    Accessible.name: text
    ToolTip.visible: hovered && label.truncated
    ToolTip.text: text

    contentItem: RowLayout {
        spacing: 5
        Text {
            Layout.leftMargin: 9
            text: button.iconName
            font.family: Theme.iconFamily
            font.pixelSize: 17
            color: Theme.recordBlue
        }
        Text {
            id: label
            Layout.fillWidth: true
            Layout.rightMargin: 6
            text: button.text
            font: button.font
            elide: Text.ElideRight
            color: Theme.text
        }
    }
    background: Rectangle {
        radius: 10
        color: button.down ? Qt.rgba(0.18, 0.42, 0.96, 0.16)
                           : button.hovered ? Qt.rgba(0.18, 0.42, 0.96, 0.08) : Theme.card
        border.color: button.hovered ? Theme.recordBlue : Theme.divider
        FocusRing {
            control: button
            spread: 0
        }
    }
}
