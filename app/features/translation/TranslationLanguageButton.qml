import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// One side's language: its flag and name, with a drop-down arrow when it can be chosen. A screen
// reader hears the name without the flag.
Button {
    id: button
    property string label
    property bool choosable: true

    flat: true
    implicitHeight: 48
    font.capitalization: Font.MixedCase
    Accessible.name: label.replace(/^\S+ /, "")
    Accessible.description: choosable ? "Choose the language" : ""
    background: Rectangle {
        radius: 10
        color: button.hovered && button.enabled ? Theme.selection : "transparent"
        border.color: Theme.divider
        FocusRing { control: button }
    }
    contentItem: RowLayout {
        spacing: 8
        opacity: button.enabled ? 1 : 0.6
        Text {
            Layout.fillWidth: true
            text: button.label
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            visible: button.choosable
            text: "arrow_drop_down"
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.mutedText
        }
    }
}
