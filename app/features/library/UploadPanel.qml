import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// An audio file on its way to the backend: its name, a bar and the share sent.
Rectangle {
    id: panel
    property string fileName
    property real progress: 0
    property string progressText

    implicitHeight: content.implicitHeight + 28
    radius: 12
    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
    border.color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 16
        anchors.rightMargin: 18
        spacing: 14
        BusyIndicator {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            running: panel.visible
            Material.accent: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: "Uploading: " + (panel.fileName || "audio file")
                elide: Text.ElideMiddle
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
            ProgressBar {
                Layout.fillWidth: true
                value: panel.progress
                Material.accent: Theme.primary
                Accessible.name: "Upload progress"
            }
        }
        Item {
            // Wide enough for "100.0%", so the bar keeps its length as the number grows.
            Layout.preferredWidth: 56
            Layout.preferredHeight: percent.height
            TabularText {
                id: percent
                objectName: "uploadPercent"
                anchors.right: parent.right
                text: panel.progressText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
    }
}
