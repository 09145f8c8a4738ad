import QtQuick
import QtQuick.Controls.Material
import Vellora

// The root message area: floating bars shown by AppSnack, 16 from the sides and top, 110 from
// the bottom.
Item {
    id: area
    z: 900

    Component.onCompleted: AppSnack.rootAttached = true
    Component.onDestruction: AppSnack.rootAttached = false

    Rectangle {
        visible: AppSnack.shown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 110
        height: label.implicitHeight + 28
        radius: 4
        color: Theme.dark ? "#E3E2E6" : "#2F3033"

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            text: AppSnack.message
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.dark ? "#1A1C1E" : "#F1F0F4"
        }
    }
}
