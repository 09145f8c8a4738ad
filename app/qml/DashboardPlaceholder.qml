import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Stands where the dashboard goes: who is signed in, and the way out.
Item {
    id: placeholder
    property var user: ({})
    signal logoutRequested()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: placeholder.user.name !== null && placeholder.user.name !== undefined ? placeholder.user.name : "Vellora User"
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: placeholder.user.email || ""
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.mutedText
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: "Logout"
            flat: false
            font.family: Theme.fontFamily
            font.capitalization: Font.MixedCase
            onClicked: placeholder.logoutRequested()
        }
    }
}
