import QtQuick
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Vellora

// Draws the toast card above every page; pointer events pass through to what lies under it.
Item {
    id: overlay
    z: 1000

    Item {
        id: card
        visible: Notifier.toastShown
        width: Math.min(420, row.implicitWidth + 32)
        height: row.implicitHeight + 24
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 46 + shift

        property real shift: 0

        DropShadow {
            anchors.fill: background
            source: background
            verticalOffset: 8
            radius: 16
            samples: 33
            color: Qt.rgba(0, 0, 0, Theme.toastShadowOpacity)
        }
        Rectangle {
            id: background
            anchors.fill: parent
            radius: 12
            color: Theme.toastBackground(Notifier.toastError)
            border.color: Theme.toastBorder(Notifier.toastError)
            border.width: 1
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: Notifier.toastError ? "error_outline" : "check_circle_outline"
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.toastIcon(Notifier.toastError)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 420 - 32 - icon.width - 10)
                text: Notifier.toastMessage
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.toastText(Notifier.toastError)
            }
        }

        ParallelAnimation {
            id: entrance
            NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 160 }
            NumberAnimation { target: card; property: "shift"; from: -card.height * 0.15; to: 0; duration: 160 }
        }
    }
    Connections {
        target: Notifier
        function onToastChanged() {
            if (Notifier.toastShown)
                entrance.restart()
        }
    }
}
