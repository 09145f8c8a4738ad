import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellora

// The sign-in gate. Until the web sign-in exists the screen shows its look with the button off.
Item {
    id: page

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
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "mic"
            font.family: Theme.iconFamily
            font.pixelSize: 96
            color: "white"
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Vellora"
            font.family: Theme.fontFamily
            font.pixelSize: 40
            font.weight: Font.Bold
            color: "white"
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 24
            text: "Real-time transcription & translation"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: "white"
            opacity: 0.8
        }
        Button {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            text: "Sign In"
            enabled: false
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.capitalization: Font.MixedCase
            Material.background: "white"
            Material.foreground: "#0169FF"
        }
    }
}
