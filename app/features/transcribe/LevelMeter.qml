import QtQuick

// The microphone level: a 200×10 bar filled from the left, green through amber to red.
Rectangle {
    id: meter
    property real level: 0
    readonly property real clamped: Math.max(0, Math.min(1, level))
    property real shown: clamped
    Behavior on shown { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    width: 200
    height: 10
    radius: 5
    color: Qt.rgba(0.5, 0.5, 0.5, 0.25)

    function blend(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1)
    }

    Rectangle {
        width: meter.width * meter.shown
        height: meter.height
        radius: meter.radius
        color: meter.clamped < 0.6 ? meter.blend(Qt.color("#4CAF50"), Qt.color("#FFC107"), meter.clamped / 0.6)
                                   : meter.blend(Qt.color("#FFC107"), Qt.color("#F44336"), (meter.clamped - 0.6) / 0.4)
    }
}
