import QtQuick
import QtQuick.Controls.Material
import Vellora

// The root message area: floating bars shown by the notifier's snack(), 16 from the sides and top, 110 from
// the bottom.
Item {
    id: area
    z: 900

    Component.onCompleted: Notifier.rootAttached = true
    Component.onDestruction: Notifier.rootAttached = false

    Rectangle {
        visible: Notifier.snackShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 110
        height: label.implicitHeight + 28
        radius: 4
        color: Theme.snackBackground

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            text: Notifier.snackMessage
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.snackText
        }
    }
}
