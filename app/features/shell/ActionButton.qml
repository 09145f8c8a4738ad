import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// A labelled button with a leading icon, filled with `tone` or outlined in it. While `busy` a
// small progress circle takes the icon's place and the button keeps its colours, though it takes
// no clicks.
Button {
    id: button
    property string iconName
    property color tone: Theme.primary
    property bool outlined: false
    property bool busy: false

    readonly property color foreground: outlined ? tone : "white"
    readonly property real disabledOpacity: 0.38
    readonly property bool looksEnabled: enabled || busy

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 22
    hoverEnabled: true
    font.pixelSize: 15
    font.weight: Font.DemiBold
    font.capitalization: Font.MixedCase

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 8
            opacity: button.looksEnabled ? 1 : button.disabledOpacity
            BusyIndicator {
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                padding: 0
                Material.accent: button.foreground
            }
            Text {
                visible: !button.busy && button.iconName.length > 0
                text: button.iconName
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: button.foreground
            }
            Text {
                text: button.text
                font: button.font
                color: button.foreground
            }
        }
    }

    background: Rectangle {
        implicitWidth: 96
        radius: 12
        color: button.outlined ? (button.hovered && button.enabled ? Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.08) : "transparent")
                               : button.tone
        opacity: button.looksEnabled || button.outlined ? 1 : button.disabledOpacity
        border.width: button.outlined ? 1 : 0
        border.color: button.looksEnabled ? button.tone : Qt.rgba(button.tone.r, button.tone.g, button.tone.b, button.disabledOpacity)

        // Hover and press shade the filled buttons a little.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: !button.outlined
            color: "white"
            opacity: button.pressed ? 0.18 : button.hovered && button.enabled ? 0.08 : 0
        }
        FocusRing { control: button }
    }
}
