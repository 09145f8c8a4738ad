import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Vellora

// A modal dialog in the App's look: centred over the window, a rounded card with a shadow, and a
// dim behind it that suits the theme. It takes the keyboard focus while open; Escape closes it.
Dialog {
    id: dialog
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    padding: 20
    Material.theme: ThemeMode.dark ? Material.Dark : Material.Light
    Material.background: Theme.card
    Material.foreground: Theme.text
    Material.accent: Theme.primary
    font.capitalization: Font.MixedCase

    // Drawn here rather than by the style, whose square title and button backgrounds would
    // cover the rounded corners; a dialog's button box sets `background: null` for the same reason.
    header: Label {
        text: dialog.title
        leftPadding: dialog.leftPadding
        rightPadding: dialog.rightPadding
        topPadding: 22
        bottomPadding: 6
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: Theme.text
        elide: Label.ElideRight
    }

    background: Rectangle {
        radius: 16
        color: Theme.card
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: 24 }
    }

    Overlay.modal: Rectangle {
        color: Theme.modalDim
    }
}
