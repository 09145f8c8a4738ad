import QtQuick
import Vellora

// A key combination as it is pressed, "Ctrl+R", in an outlined box.
Rectangle {
    property alias text: label.text

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 30
    radius: 8
    color: "transparent"
    border.color: Theme.divider

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.text
    }
}
