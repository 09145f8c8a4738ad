import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellora

// Who is signed in, the seven pages, and Logout, on the blue gradient. Tab reaches each page's
// entry before the page itself; the focus ring is white here, where the accent would not show.
Item {
    id: sidebar
    required property DashboardController board

    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#0169FF" }
            GradientStop { position: 1.0; color: "#009DFF" }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 32
        anchors.bottomMargin: 24
        spacing: 4

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72; height: 72; radius: 36
            color: Qt.rgba(1, 1, 1, 0.22)
            border.color: Qt.rgba(1, 1, 1, 0.6)
            Text {
                anchors.centerIn: parent
                text: sidebar.board.initials
                color: "white"
                font.pixelSize: 26
                font.weight: Font.DemiBold
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.maximumWidth: sidebar.width - 32
            text: sidebar.board.displayName
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: sidebar.width - 32
            Layout.bottomMargin: 24
            text: sidebar.board.email
            visible: text.length > 0
            elide: Text.ElideRight
            color: "white"
            opacity: 0.8
            font.pixelSize: 13
        }

        Repeater {
            model: sidebar.board.pages
            delegate: ItemDelegate {
                id: entry
                required property int page
                required property string label
                required property string iconName
                readonly property bool current: sidebar.board.selectedPage === page
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                height: 46
                focusPolicy: Qt.StrongFocus
                onClicked: sidebar.board.selectedPage = entry.page
                Accessible.name: label
                Accessible.selected: current
                background: Rectangle {
                    radius: 10
                    color: entry.current ? Qt.rgba(1, 1, 1, 0.2) : entry.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                    Rectangle {
                        visible: entry.current
                        width: 4; radius: 2
                        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 8 }
                        color: "white"
                    }
                    FocusRing {
                        control: entry
                        spread: 0
                        border.color: "white"
                    }
                }
                contentItem: RowLayout {
                    spacing: 14
                    Item { width: 6 }
                    Text {
                        text: entry.iconName
                        font.family: Theme.iconFamily
                        font.pixelSize: 21
                        color: "white"
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.label
                        color: "white"
                        font.pixelSize: 14
                        font.weight: entry.current ? Font.Bold : Font.Normal
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            id: logout
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Logout"
            font.capitalization: Font.MixedCase
            onClicked: sidebar.board.logout()
            background: Rectangle {
                radius: 10
                border.color: Qt.rgba(1, 1, 1, 0.7)
                color: logout.pressed ? Qt.rgba(1, 1, 1, 0.25) : logout.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                FocusRing {
                    control: logout
                    border.color: "white"
                }
            }
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                Text { text: "logout"; font.family: Theme.iconFamily; font.pixelSize: 18; color: "white" }
                Text { text: logout.text; font: logout.font; color: "white" }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
