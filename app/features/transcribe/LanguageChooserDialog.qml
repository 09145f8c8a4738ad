import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "Select Languages": search, tick languages, then Apply (or Clear All, Cancel).
Dialog {
    id: dialog
    required property TranscribePageController page
    title: "Select Languages"
    modal: true
    anchors.centerIn: Overlay.overlay
    padding: 16
    width: 432
    height: 640
    Material.accent: Theme.primary
    Material.theme: ThemeMode.dark ? Material.Dark : Material.Light

    LanguageChooser { id: chooser }

    function openWith(codes) {
        chooser.begin(codes)
        search.text = ""
        open()
    }

    contentItem: ColumnLayout {
        spacing: 8
        TextField {
            id: search
            Layout.fillWidth: true
            placeholderText: "Search languages..."
            leftPadding: 36
            onTextChanged: chooser.search = text
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                text: "search"
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.mutedText
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: chooser.options
            ScrollBar.vertical: ScrollBar {}
            delegate: CheckDelegate {
                required property var modelData
                width: ListView.view.width
                text: modelData.label
                checked: modelData.checked
                font.family: Theme.fontFamily
                onClicked: chooser.toggle(modelData.code)
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Clear All"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: chooser.clearAll()
        }
        Button {
            text: "Cancel"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.reject()
        }
        Button {
            text: "Apply"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: {
                dialog.page.applyLanguageCodes(chooser.codes)
                dialog.accept()
            }
        }
    }
}
