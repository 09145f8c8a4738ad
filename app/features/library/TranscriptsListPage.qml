import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "Transcripts": every recording of this machine and the backend, in folders, with search.
Item {
    id: page
    objectName: "libraryPage"

    TranscriptsListController { id: library }
    readonly property TranscriptsListController controller: library

    Shortcut {
        sequence: StandardKey.Find
        onActivated: search.forceActiveFocus()
    }

    function act(action, index) {
        switch (action) {
        case "open": library.open(index); break
        case "move":
            picker.rowIndex = index
            picker.openFor(library.folderIdOfRow(index))
            break
        case "aiTitle": library.aiTitleRow(index); break
        case "delete":
            deleteDialog.rowIndex = index
            deleteDialog.open()
            break
        }
    }

    component SectionTitle: Text {
        font.pixelSize: 15
        font.weight: Font.Bold
        color: Theme.text
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14
        visible: !library.hasOpened

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: library.folderName
                elide: Text.ElideRight
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.text
            }
            TextField {
                id: search
                objectName: "librarySearch"
                Layout.preferredWidth: 360
                placeholderText: "Search transcripts..."
                Accessible.name: "Search transcripts"
                leftPadding: 36
                onTextChanged: library.searchQuery = text
                Keys.onDownPressed: list.forceActiveFocus()
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    text: "search"
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.mutedText
                }
            }
            ActionButton {
                objectName: "uploadAudioButton"
                text: "Upload Audio"
                iconName: "upload"
                enabled: !library.isUploading
                onClicked: library.uploadAudio()
            }
            ActionButton {
                objectName: "newFolderButton"
                text: "New folder"
                iconName: "create_new_folder"
                outlined: true
                onClicked: newFolderDialog.open()
            }
        }

        BreadcrumbBar {
            Layout.fillWidth: true
            visible: !library.atRoot
            currentName: library.folderName
            trail: library.trail
            onRootChosen: library.toRoot()
            onStepChosen: index => library.toBreadcrumb(index)
            onBackChosen: library.back()
        }

        UploadPanel {
            objectName: "uploadPanel"
            Layout.fillWidth: true
            visible: library.isUploading
            fileName: library.uploadFileName
            progress: library.uploadProgress
            progressText: library.uploadProgressText
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                running: library.isLoading
                visible: running
            }

            ListView {
                id: list
                objectName: "libraryList"
                anchors.fill: parent
                visible: !library.isLoading
                clip: true
                spacing: 10
                model: library.rows
                keyNavigationEnabled: true
                activeFocusOnTab: true
                // The keys act on the current row: coming in, there is one.
                onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
                Accessible.role: Accessible.List
                Accessible.name: library.filesTitle
                ScrollBar.vertical: ScrollBar {}
                Keys.onReturnPressed: page.act("open", currentIndex)
                Keys.onEnterPressed: page.act("open", currentIndex)
                Keys.onDeletePressed: page.act("delete", currentIndex)

                header: ColumnLayout {
                    width: list.width - 12
                    spacing: 10
                    SectionTitle {
                        visible: library.folderCards.length > 0
                        text: "Folders"
                    }
                    Repeater {
                        model: library.folderCards
                        delegate: FolderCard {
                            required property var modelData
                            Layout.fillWidth: true
                            name: modelData.name
                            tint: modelData.color.valid ? modelData.color : Theme.primary
                            countText: modelData.countText
                            onClicked: library.openFolder(modelData.recordID)
                        }
                    }
                    SectionTitle {
                        Layout.topMargin: library.folderCards.length > 0 ? 8 : 0
                        Layout.bottomMargin: 2
                        text: library.filesTitle
                    }
                    Text {
                        visible: list.count === 0
                        text: library.emptyText
                        font.pixelSize: 14
                        color: Theme.mutedText
                    }
                }
                delegate: TranscriptRowCard {
                    onActionChosen: action => page.act(action, index)
                }
            }
        }
    }

    // A transcript opened from the list, in its place.
    Loader {
        anchors.fill: parent
        active: library.hasOpened
        sourceComponent: TranscriptViewPage {
            library: page.controller
        }
    }

    Popup {
        // Fetching the full record: nothing else can be opened meanwhile.
        anchors.centerIn: Overlay.overlay
        modal: true
        visible: library.isOpening
        closePolicy: Popup.NoAutoClose
        background: null
        Overlay.modal: Rectangle { color: Theme.modalDim }
        BusyIndicator {
            objectName: "openingIndicator"
            running: true
            Material.accent: Theme.recordBlue
        }
    }

    TextInputDialog {
        id: newFolderDialog
        title: "Create folder"
        placeholder: "Folder name"
        confirmText: "Create"
        onEntered: name => library.createFolder(name)
    }
    ConfirmDialog {
        id: deleteDialog
        property int rowIndex: -1
        title: "Delete transcription?"
        text: "This will delete the transcription (and local file if present)."
        confirmText: "Delete"
        onConfirmed: library.deleteRow(rowIndex)
    }
    FolderPickerDialog {
        id: picker
        property int rowIndex: -1
        library: library
        onChosen: folderID => library.moveRow(rowIndex, folderID)
    }
}
