import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellora

// Who is signed in, the seven pages, and Logout, on the blue gradient.
Item {
    id: sidebar
    property string displayName
    property string email
    property string initials
    property string selected
    signal itemChosen(string item)
    signal logoutClicked()

    readonly property var entries: [
        { item: "profile", label: "Profile", icon: "person" },
        { item: "transcribe", label: "Transcribe", icon: "mic" },
        { item: "transcripts", label: "Transcripts", icon: "library_books" },
        { item: "context", label: "My Vocabulary", icon: "edit_note" },
        { item: "oneway", label: "One way translation", icon: "translate" },
        { item: "twoway", label: "Two way translation", icon: "translate" },
        { item: "settings", label: "Settings", icon: "settings" }
    ]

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
                text: sidebar.initials
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 26
                font.weight: Font.DemiBold
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.maximumWidth: sidebar.width - 32
            text: sidebar.displayName
            elide: Text.ElideRight
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: sidebar.width - 32
            Layout.bottomMargin: 24
            text: sidebar.email
            visible: text.length > 0
            elide: Text.ElideRight
            color: "white"
            opacity: 0.8
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        Repeater {
            model: sidebar.entries
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                readonly property bool current: sidebar.selected === modelData.item
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                height: 46
                onClicked: sidebar.itemChosen(modelData.item)
                background: Rectangle {
                    radius: 10
                    color: entry.current ? Qt.rgba(1, 1, 1, 0.2) : entry.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                    Rectangle {
                        visible: entry.current
                        width: 4; radius: 2
                        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 8 }
                        color: "white"
                    }
                }
                contentItem: RowLayout {
                    spacing: 14
                    Item { width: 6 }
                    Text {
                        text: entry.modelData.icon
                        font.family: Theme.iconFamily
                        font.pixelSize: 21
                        color: "white"
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.modelData.label
                        color: "white"
                        font.family: Theme.fontFamily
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
            font.family: Theme.fontFamily
            font.capitalization: Font.MixedCase
            onClicked: sidebar.logoutClicked()
            background: Rectangle {
                radius: 10
                border.color: Qt.rgba(1, 1, 1, 0.7)
                color: logout.pressed ? Qt.rgba(1, 1, 1, 0.25) : logout.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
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
