import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Vellora

// "Light", "Dark", "System" side by side; the chosen one is highlighted, and the highlight moves
// to a new choice over 200 ms. Each is a radio button to a screen reader; Tab reaches each, Space
// chooses it, and the arrow keys choose the one beside it.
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
    Accessible.role: Accessible.Grouping
    Accessible.name: "Theme"

    function chooseBeside(step) {
        const index = options.findIndex(option => option.mode === selected)
        const next = Math.max(0, Math.min(options.length - 1, index + step))
        if (next !== index)
            chosen(options[next].mode)
    }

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
            delegate: T.RadioButton {
                id: segment
                required property var modelData
                readonly property bool isSelected: modelData.mode === selector.selected
                width: selector.segmentWidth
                height: selector.height - 8
                text: modelData.label
                checked: isSelected
                onClicked: selector.chosen(modelData.mode)
                Keys.onLeftPressed: selector.chooseBeside(-1)
                Keys.onRightPressed: selector.chooseBeside(1)

                HoverHandler { cursorShape: Qt.PointingHandCursor }
                FocusRing {
                    control: segment
                    radius: 9
                }
                contentItem: Item {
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
}
