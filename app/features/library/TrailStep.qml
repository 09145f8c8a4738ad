import QtQuick
import QtQuick.Controls.Material
import Vellora

// One step of a folder trail: a folder's name in the accent colour, a button that goes there.
AbstractButton {
    id: step
    font.pixelSize: 14
    font.weight: Font.DemiBold
    font.capitalization: Font.MixedCase
    Accessible.description: "Go to this folder"

    contentItem: Text {
        text: step.text
        font: step.font
        color: Theme.primary
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing {
        control: step
        radius: 4
    }
}
