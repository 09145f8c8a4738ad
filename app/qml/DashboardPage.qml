import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellora

// The signed-in window: the sidebar and the chosen page. The transcribe page's state lives in the
// controller, so a recording runs on while other pages are shown.
Item {
    id: page
    property var user: ({})
    signal logoutRequested()

    DashboardController {
        id: board
        user: page.user
        onLogoutRequested: page.logoutRequested()
    }

    Shortcut {
        sequences: ["Ctrl+R", "Meta+R"]
        onActivated: board.handleShortcut(Qt.Key_R, Qt.ControlModifier)
    }

    Sidebar {
        id: sidebar
        width: 260
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        displayName: board.displayName
        email: page.user.email || ""
        initials: board.initials
        selected: board.selectedItem
        onItemChosen: (item) => board.selectedItem = item
        onLogoutClicked: page.logoutRequested()
    }

    Item {
        anchors { left: sidebar.right; right: parent.right; top: parent.top; bottom: parent.bottom }

        TranscribePage {
            anchors.fill: parent
            visible: board.selectedItem === "transcribe"
            board: board
        }
        Loader {
            anchors.fill: parent
            active: board.selectedItem !== "transcribe"
            sourceComponent: ComingSoon { item: board.selectedItem }
        }
    }
}
