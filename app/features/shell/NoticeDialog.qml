import QtQuick
import QtQuick.Controls.Material
import Vellora

// Tells the user how something went, with one "OK" to close it.
AppDialog {
    id: dialog
    property string text
    width: 460

    function show(title, text) {
        dialog.title = title
        dialog.text = text
        open()
    }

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
            text: "OK"
            flat: true
            onClicked: dialog.close()
        }
    }
}
