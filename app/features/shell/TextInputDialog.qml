import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Asks for one line of text: "Cancel", or the confirming button once something is typed. An
// optional helper button (`assistText`) lets the page fill the field in (`fieldText`).
AppDialog {
    id: dialog
    property alias placeholder: field.placeholderText
    property alias fieldText: field.text
    property string initialText
    property string confirmText
    property string assistText
    signal entered(string text)
    signal assistChosen()
    width: 460

    onOpened: {
        field.text = initialText
        field.selectAll()
        field.forceActiveFocus()
    }

    contentItem: TextField {
        id: field
        objectName: "textInputField"
        Accessible.name: dialog.placeholder
        onAccepted: confirm.clicked()
    }

    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "assistButton"
            visible: dialog.assistText.length > 0
            text: dialog.assistText
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.assistChosen()
        }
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
