import QtQuick
import QtQuick.Controls.Material
import Vellora

// The signed-in window: the sidebar and the chosen page. The live recording belongs to the App,
// so it runs on while other pages are shown.
Item {
    id: page

    DashboardController { id: board }

    Shortcut {
        sequences: ["Ctrl+R", "Meta+R"]
        onActivated: board.handleShortcut(Qt.Key_R, Qt.ControlModifier)
    }

    Sidebar {
        id: sidebar
        width: 260
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        board: board
    }

    Item {
        anchors { left: sidebar.right; right: parent.right; top: parent.top; bottom: parent.bottom }

        // The transcribe page stays while others are shown; the rest are made anew each time.
        TranscribePage {
            anchors.fill: parent
            visible: board.selectedPage === SidebarModel.Transcribe
        }
        Loader {
            anchors.fill: parent
            active: board.selectedPage !== SidebarModel.Transcribe
            sourceComponent: {
                switch (board.selectedPage) {
                case SidebarModel.Profile: return profilePage
                case SidebarModel.Transcripts: return libraryPage
                case SidebarModel.Context: return vocabularyPage
                case SidebarModel.OneWay: return oneWayPage
                case SidebarModel.TwoWay: return twoWayPage
                case SidebarModel.Settings: return settingsPage
                default: return null
                }
            }
        }
        Component { id: profilePage; Profile {} }
        Component { id: libraryPage; TranscriptsListPage {} }
        Component { id: vocabularyPage; ContextMenu {} }
        Component { id: settingsPage; SettingsPage {} }
        // One page per mode: switching modes leaves the old page and its session behind.
        Component { id: oneWayPage; TranslationPage { mode: TranslationPageController.OneWay } }
        Component { id: twoWayPage; TranslationPage { mode: TranslationPageController.TwoWay } }
    }
}
