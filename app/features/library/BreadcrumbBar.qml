import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The way from "All files" down to the folder shown: each step goes back up to it.
Rectangle {
    id: bar
    property string currentName
    property var trail: []
    signal rootChosen()
    signal stepChosen(int index)
    signal backChosen()

    implicitHeight: 44
    radius: 12
    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.07)

    component Chevron: Text {
        text: "chevron_right"
        font.family: Theme.iconFamily
        font.pixelSize: 18
        color: Theme.mutedText
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 12
        spacing: 4
        IconButton {
            iconName: "arrow_back"
            tip: "Back"
            Accessible.description: "Go up to the folder above"
            onClicked: bar.backChosen()
        }
        TrailStep {
            text: "All files"
            onClicked: bar.rootChosen()
        }
        Repeater {
            model: bar.trail
            delegate: RowLayout {
                required property var modelData
                required property int index
                spacing: 4
                Chevron {}
                TrailStep {
                    text: modelData.name
                    onClicked: bar.stepChosen(index)
                }
            }
        }
        Chevron {}
        Text {
            Layout.fillWidth: true
            text: bar.currentName
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.Bold
            color: Theme.text
        }
    }
}
