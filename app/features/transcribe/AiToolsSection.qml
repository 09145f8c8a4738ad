import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The dashboard's AI tools under the transcript: as many buttons as the width allows, the rest
// behind "More (n)"; while the catalogue loads or when it is empty, a line saying so.
Item {
    id: section
    required property var ai
    readonly property int shownCount: ai.tools.length > 0 ? ai.buttonsThatFit(width) : 0
    implicitHeight: 38

    RowLayout {
        anchors.verticalCenter: parent.verticalCenter
        visible: section.ai.tools.length === 0
        spacing: 10
        BusyIndicator {
            visible: section.ai.toolsLoading
            running: visible
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            padding: 0
            Material.accent: Theme.recordBlue
        }
        Text {
            text: section.ai.toolsLoading ? "Loading AI tools..." : "No AI tools found."
            font.pixelSize: 13
            color: Theme.mutedText
        }
        Button {
            visible: !section.ai.toolsLoading
            text: "Reload"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: Theme.recordBlue
            onClicked: section.ai.reload()
        }
    }

    RowLayout {
        anchors.fill: parent
        visible: section.ai.tools.length > 0
        spacing: 0
        Text {
            Layout.preferredWidth: 78
            text: "AI Tools"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: buttons.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: buttons
                spacing: 10
                Repeater {
                    model: section.ai.tools.slice(0, section.shownCount)
                    delegate: AiToolButton {
                        required property var modelData
                        required property int index
                        objectName: "aiTool_" + modelData.label
                        text: modelData.label
                        iconName: modelData.icon
                        onClicked: section.ai.runTool(index)
                    }
                }
                AiToolButton {
                    objectName: "moreAiToolsButton"
                    readonly property int overflow: section.ai.tools.length - section.shownCount
                    visible: overflow > 0
                    implicitWidth: 110
                    text: "More (" + overflow + ")"
                    iconName: "more_horiz"
                    Accessible.description: "Shows the tools that do not fit in the row"
                    onClicked: {
                        moreDialog.tools = section.ai.tools.slice(section.shownCount)
                        moreDialog.firstIndex = section.shownCount
                        moreDialog.open()
                    }
                }
            }
        }
    }

    MoreAiToolsDialog {
        id: moreDialog
        onChosen: index => section.ai.runTool(index)
    }
}
