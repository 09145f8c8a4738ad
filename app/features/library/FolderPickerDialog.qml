import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "Move to folder": walk the folders from the root and move the transcript where you stand.
AppDialog {
    id: dialog
    property alias library: picker.library
    signal chosen(string folderID)
    title: picker.title // read by a screen reader; the header below shows it
    width: 720
    height: 520
    padding: 0

    function openFor(folderID) {
        picker.begin(folderID)
        open()
    }

    FolderPicker { id: picker }

    header: RowLayout {
        spacing: 4
        IconButton {
            Layout.leftMargin: 8
            Layout.topMargin: 8
            iconName: "arrow_back"
            tip: "Back"
            Accessible.description: "Go up to the folder above"
            enabled: picker.canGoBack
            onClicked: picker.back()
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: picker.title
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.text
        }
        IconButton {
            Layout.rightMargin: 8
            Layout.topMargin: 8
            iconName: "close"
            tip: "Close"
            onClicked: dialog.reject()
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        Flickable {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: picker.canGoBack
            implicitHeight: trailRow.implicitHeight
            contentWidth: trailRow.implicitWidth
            clip: true
            Row {
                id: trailRow
                spacing: 4
                TrailStep {
                    text: "All files"
                    font.weight: Font.Bold
                    onClicked: picker.toRoot()
                }
                Repeater {
                    model: picker.trail
                    delegate: Row {
                        required property var modelData
                        required property int index
                        spacing: 4
                        Text { text: "chevron_right"; font.family: Theme.iconFamily; color: Theme.mutedText }
                        TrailStep {
                            text: modelData.name
                            font.weight: Font.Bold
                            onClicked: picker.toBreadcrumb(index)
                        }
                    }
                }
            }
        }
        ActionButton {
            objectName: "moveHereButton"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            visible: picker.canMoveHere
            text: picker.moveText
            iconName: "check"
            tone: Theme.recordBlue
            onClicked: {
                dialog.chosen(picker.currentFolderID)
                dialog.accept()
            }
        }
        KeyboardList {
            objectName: "pickerFolders"
            Accessible.name: "Folders"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: picker.entries
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                required property var modelData
                width: ListView.view.width
                leftPadding: 20
                rightPadding: 20
                enabled: !modelData.isCurrent
                onClicked: picker.open(modelData.recordID)
                Accessible.name: modelData.name
                Accessible.description: modelData.isCurrent ? "Current" : modelData.countText
                contentItem: RowLayout {
                    spacing: 14
                    Text { text: "folder"; font.family: Theme.iconFamily; font.pixelSize: 22; color: Theme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text { Layout.fillWidth: true; text: modelData.name; font.pixelSize: 15; color: Theme.text }
                        Text { Layout.fillWidth: true; text: modelData.countText; font.pixelSize: 12; color: Theme.mutedText }
                    }
                    Text {
                        text: modelData.isCurrent ? "Current" : "chevron_right"
                        font.family: modelData.isCurrent ? Qt.application.font.family : Theme.iconFamily
                        font.weight: Font.Bold
                        font.pixelSize: modelData.isCurrent ? 13 : 20
                        color: Theme.mutedText
                    }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: parent.count === 0
                text: "No subfolders."
                color: Theme.mutedText
            }
        }
    }
}
