import QtQuick
import QtQuick.Shapes
import Vellora

// A ring gauge for a fraction: a grey track, an arc coloured by the fraction, the percentage in
// the middle.
Item {
    id: gauge
    property real value: 0
    property color color: "green"
    readonly property real stroke: 10

    implicitWidth: 50
    implicitHeight: 50

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(0.5, 0.5, 0.5, 0.25)
            strokeWidth: gauge.stroke
            fillColor: "transparent"
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: (gauge.width - gauge.stroke) / 2
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: gauge.value > 0 ? gauge.color : "transparent"
            strokeWidth: gauge.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: (gauge.width - gauge.stroke) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 360 * gauge.value
            }
        }
    }
    Text {
        anchors.centerIn: parent
        text: Math.round(gauge.value * 100) + "%"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.text
    }
}
