import QtQuick
import Vellora

// A list the keyboard can walk: Tab comes into it, the arrow keys move from row to row, shown by
// the focus ring, and Return or Space chooses the row as a click would.
ListView {
    id: list
    activeFocusOnTab: true
    keyNavigationEnabled: true
    Accessible.role: Accessible.List
    highlightMoveDuration: 0
    highlightResizeDuration: 0
    highlight: FocusRing {
        anchors.fill: undefined
        spread: 0
        shown: list.activeFocus
        z: 2 // over the rows, whose backgrounds would hide it
    }

    // The keys act on the current row: coming in, there is one.
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

    function chooseCurrent() {
        if (list.currentItem && list.currentItem.enabled)
            list.currentItem.clicked()
    }
    Keys.onReturnPressed: chooseCurrent()
    Keys.onEnterPressed: chooseCurrent()
    Keys.onSpacePressed: chooseCurrent()
}
