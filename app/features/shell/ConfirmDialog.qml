import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Asks before something that cannot be taken back: "Cancel" or the red confirming button.
// Closing it any other way counts as "Cancel".
AppDialog {
    id: dialog
    property string text
    property string confirmText
    signal confirmed()
    width: 460

    contentItem: Text {
        text: dialog.text
        wrapMode: Text.Wrap
        lineHeight: 1.3
        font.pixelSize: 14
        color: Theme.text
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Cancel"
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            objectName: "confirmButton"
            text: dialog.confirmText
            flat: true
            Material.foreground: Theme.discardRed
            onClicked: {
                dialog.accept()
                dialog.confirmed()
            }
        }
    }
}
