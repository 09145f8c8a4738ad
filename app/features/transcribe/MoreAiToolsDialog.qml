import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The tools that did not fit in the row, one per line; choosing one closes the dialog and runs it.
AppDialog {
    id: dialog
    title: "More AI Tools"
    width: 520 + leftPadding + rightPadding
    // [{label, icon}] and the catalogue index of the first of them.
    property var tools: []
    property int firstIndex: 0
    signal chosen(int index)

    contentItem: KeyboardList {
        objectName: "moreAiToolsList"
        Accessible.name: dialog.title
        implicitWidth: 520
        implicitHeight: 420
        clip: true
        model: dialog.tools
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            width: ListView.view.width
            height: 52
            Accessible.name: modelData.label
            onClicked: {
                dialog.close()
                dialog.chosen(dialog.firstIndex + index)
            }
            contentItem: RowLayout {
                spacing: 14
                Text {
                    text: modelData.icon
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.recordBlue
                }
                Text {
                    Layout.fillWidth: true
                    text: modelData.label
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                visible: index < dialog.tools.length - 1
                color: Theme.divider
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Close"
            flat: true
            onClicked: dialog.close()
        }
    }
}
