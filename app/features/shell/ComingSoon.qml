import QtQuick
import QtQuick.Layouts
import Vellora

// Pages that are not built yet say so plainly.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 10
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "construction"
            font.family: Theme.iconFamily
            font.pixelSize: 48
            color: Theme.mutedText
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "This page is coming soon."
            font.pixelSize: 16
            color: Theme.mutedText
        }
    }
}
