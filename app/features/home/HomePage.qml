import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellora

// The sign-in gate: "Loading...", the sign-in screen, or the signed-in user's dashboard.
Item {
    id: page

    HomePageController { id: home }

    Loader {
        anchors.fill: parent
        sourceComponent: home.screen === HomePageController.Dashboard ? dashboard
                       : home.screen === HomePageController.SignIn ? signInScreen : loadingScreen
    }

    Component {
        id: loadingScreen
        Item {
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 16
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: true
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: home.loadingText
                    font.pixelSize: 15
                    color: Theme.mutedText
                }
                Button {
                    Layout.alignment: Qt.AlignHCenter
                    visible: home.signingIn
                    flat: true
                    text: "Cancel"
                    font.capitalization: Font.MixedCase
                    onClicked: home.cancelSignIn()
                }
            }
        }
    }

    Component {
        id: signInScreen
        Item {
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
                width: Math.min(400, parent.width - 48)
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
                    font.pixelSize: 40
                    font.weight: Font.Bold
                    color: "white"
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 24
                    text: "Real-time transcription & translation"
                    font.pixelSize: 16
                    color: "white"
                    opacity: 0.8
                }
                Button {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    text: "Sign In"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    font.capitalization: Font.MixedCase
                    Material.background: "white"
                    Material.foreground: "#0169FF"
                    onClicked: home.signIn()
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: home.error.length > 0
                    implicitHeight: errorText.implicitHeight + 24
                    radius: 10
                    color: Qt.rgba(0.86, 0.12, 0.12, 0.45)
                    Text {
                        id: errorText
                        anchors.fill: parent
                        anchors.margins: 12
                        text: home.error
                        color: "white"
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 14
                    }
                }
            }
        }
    }

    Component {
        id: dashboard
        DashboardPage {}
    }
}
