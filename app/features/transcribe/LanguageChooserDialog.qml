import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "Select Languages": search, tick languages, then Apply (or Clear All, Cancel).
AppDialog {
    id: dialog
    required property TranscribePageController page
    title: "Select Languages"
    width: 432
    height: 640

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
            focus: true
            placeholderText: "Search languages..."
            Accessible.name: "Search languages"
            leftPadding: 36
            Keys.onDownPressed: languages.forceActiveFocus()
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
        KeyboardList {
            id: languages
            Accessible.name: "Languages"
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
                onClicked: chooser.toggle(modelData.code)
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Clear All"
            flat: true
            onClicked: chooser.clearAll()
        }
        Button {
            text: "Cancel"
            flat: true
            onClicked: dialog.reject()
        }
        Button {
            text: "Apply"
            flat: true
            onClicked: {
                dialog.page.applyLanguageCodes(chooser.codes)
                dialog.accept()
            }
        }
    }
}
