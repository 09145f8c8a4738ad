import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Asks for one line of text: "Cancel", or the confirming button once something is typed.
AppDialog {
    id: dialog
    property alias placeholder: field.placeholderText
    property string confirmText
    signal entered(string text)
    width: 420

    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }

    contentItem: TextField {
        id: field
        objectName: "textInputField"
        onAccepted: confirm.clicked()
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Cancel"
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            id: confirm
            text: dialog.confirmText
            flat: true
            onClicked: {
                if (field.text.trim().length === 0)
                    return
                dialog.accept()
                dialog.entered(field.text.trim())
            }
        }
    }
}
