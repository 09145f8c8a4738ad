import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Offers back, one by one, the recordings the App could not save before it stopped. Escape puts
// the choice off: what was not recovered stays on disk and is offered again at the next start.
AppDialog {
    id: dialog
    title: "Recover interrupted recording?"
    width: Math.min(500, parent ? parent.width - 40 : 500)
    closePolicy: Popup.CloseOnEscape

    InterruptedRecordingOffer {
        id: offer
        onOfferChanged: dialog.follow()
        Component.onCompleted: dialog.follow()
    }

    function follow() {
        if (offer.isOffering)
            dialog.open()
        else
            dialog.close()
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: offer.description + " Recover it to keep its audio and words with your recordings."
            wrapMode: Text.Wrap
            lineHeight: 1.3
            font.pixelSize: 14
            color: Theme.text
        }

        Text {
            Layout.fillWidth: true
            visible: offer.preview !== ""
            text: "“" + offer.preview + "”"
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.pixelSize: 13
            font.italic: true
            color: Theme.mutedText
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "discardInterruptedButton"
            text: "Discard"
            flat: true
            enabled: !offer.isRecovering
            Material.foreground: Theme.discardRed
            Accessible.description: "Delete the interrupted recording for good"
            onClicked: offer.discard()
        }
        Button {
            objectName: "recoverInterruptedButton"
            text: offer.isRecovering ? "Recovering..." : "Recover"
            flat: true
            enabled: !offer.isRecovering
            focus: true
            Accessible.description: "Save the interrupted recording with your recordings"
            onClicked: offer.recover()
        }
    }
}
