import QtQuick
import Vellora

// Shows which control has the keyboard focus, for controls that draw their own background: a
// ring in the accent colour around its parent. By default it follows `control.visualFocus`, so
// it shows when the focus came from the keyboard and a click leaves the look as it was.
Rectangle {
    // The control whose focus it shows.
    property Item control
    property bool shown: control ? control.visualFocus === true : false
    // How far outside its parent's edge it is drawn: 0 keeps it inside, where a clipping list
    // would cut off what lies outside.
    property real spread: 3

    visible: shown
    anchors.fill: parent
    anchors.margins: -spread
    radius: (parent && parent.radius ? parent.radius : 0) + spread
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
}
