import QtQuick
import QtQuick.Controls.Material
import Vellora

// A round button showing a Material icon by name, with a tooltip. A screen reader reads the tip,
// unless the button is given a clearer Accessible.name.
ToolButton {
    id: button
    property string iconName
    property string tip
    property color tone: Theme.text
    property color disabledTone: Theme.mutedText
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    Accessible.name: tip
    contentItem: Text {
        text: button.iconName
        font.family: Theme.iconFamily
        font.pixelSize: 22
        color: button.enabled ? tone : disabledTone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
