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
        visible: AppToast.shown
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
            color: Qt.rgba(0, 0, 0, AppToast.shadowOpacity)
        }
        Rectangle {
            id: background
            anchors.fill: parent
            radius: 12
            color: AppToast.background
            border.color: AppToast.border
            border.width: 1
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: AppToast.error ? "error_outline" : "check_circle_outline"
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: AppToast.iconColor.valid ? AppToast.iconColor : Theme.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 420 - 32 - icon.width - 10)
                text: AppToast.message
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppToast.textColor
            }
        }

        ParallelAnimation {
            id: entrance
            NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 160 }
            NumberAnimation { target: card; property: "shift"; from: -card.height * 0.15; to: 0; duration: 160 }
        }
        Connections {
            target: AppToast
            function onSerialChanged() { entrance.restart() }
        }
    }
    Connections {
        target: AppToast
        function onChanged() {
            if (AppToast.shown)
                entrance.restart()
        }
    }
}
