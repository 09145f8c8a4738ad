import QtQuick
import QtQuick.Controls.Material
import Vellora

// The root of everything the window shows: the home screen, the root message area and the toast
// overlay, in the current theme.
Item {
    id: root

    MyApp { id: app }

    Material.theme: ThemeMode.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.pageBackground
    Material.foreground: Theme.text

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    HomePage {
        anchors.fill: parent
    }

    InterruptedRecordingDialog {}

    // "Ctrl+?" is how the combination reads; a keyboard that has "?" over "/" sends Ctrl+Shift+/.
    Shortcut {
        sequences: [StandardKey.HelpContents, "Ctrl+?", "Ctrl+Shift+/"]
        onActivated: shortcutsDialog.open()
    }
    KeyboardShortcutsDialog { id: shortcutsDialog }

    SnackArea {
        anchors.fill: parent
    }

    ToastOverlay {
        anchors.fill: parent
    }

    Component.onCompleted: {
        if (Window.window)
            Window.window.title = app.title
    }
}
