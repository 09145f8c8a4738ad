import QtQuick
import QtQuick.Layouts
import Vellora

// "Light", "Dark", "System" side by side; the chosen one is highlighted, and the highlight moves
// to a new choice over 200 ms.
Rectangle {
    id: selector
    property int selected: ThemeMode.System
    signal chosen(int mode)

    readonly property var options: [
        { mode: ThemeMode.Light, label: "Light", icon: "light_mode" },
        { mode: ThemeMode.Dark, label: "Dark", icon: "dark_mode" },
        { mode: ThemeMode.System, label: "System", icon: "brightness_auto" }
    ]
    readonly property real segmentWidth: 96

    implicitWidth: segmentWidth * options.length + 8
    implicitHeight: 40
    radius: 12
    color: Theme.pageBackground
    border.color: Theme.divider

    Rectangle {
        id: highlight
        readonly property int index: selector.options.findIndex(option => option.mode === selector.selected)
        x: 4 + index * selector.segmentWidth
        y: 4
        width: selector.segmentWidth
        height: parent.height - 8
        radius: 9
        color: Theme.recordBlue
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    Row {
        x: 4
        y: 4
        Repeater {
            model: selector.options
            delegate: MouseArea {
                id: segment
                required property var modelData
                readonly property bool isSelected: modelData.mode === selector.selected
                width: selector.segmentWidth
                height: selector.height - 8
                cursorShape: Qt.PointingHandCursor
                onClicked: selector.chosen(modelData.mode)
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label

                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: segment.modelData.icon
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: segment.isSelected ? "white" : Theme.mutedText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: segment.modelData.label
                        font.pixelSize: 14
                        font.weight: segment.isSelected ? Font.DemiBold : Font.Normal
                        color: segment.isSelected ? "white" : Theme.text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
