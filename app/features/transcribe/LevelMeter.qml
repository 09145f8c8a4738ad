import QtQuick
import Vellora

// The microphone level: a 200×10 bar filled from the left, green through amber to red.
// The level arrives ten times a second, and the bar jumps to it: an animation between readings
// would never settle, and the window would repaint every frame for as long as the recording runs.
Rectangle {
    id: meter
    property real level: 0
    readonly property real clamped: Math.max(0, Math.min(1, level))

    width: 200
    height: 10
    radius: 5
    color: Qt.rgba(0.5, 0.5, 0.5, 0.25)

    Rectangle {
        width: meter.width * meter.clamped
        height: meter.height
        radius: meter.radius
        color: meter.clamped < 0.6 ? ThemeMode.blend("#4CAF50", "#FFC107", meter.clamped / 0.6)
                                   : ThemeMode.blend("#FFC107", "#F44336", (meter.clamped - 0.6) / 0.4)
    }
}
