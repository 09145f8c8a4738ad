import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "Select Language": a search field over the catalogue; a row picks its language. The language
// of the other side is marked, since both sides cannot share one.
AppDialog {
    id: dialog
    objectName: "translationLanguageDialog"
    title: "Select Language"
    width: 440

    property string currentCode
    property string otherCode
    // Offered a row's code; answers whether the choice was taken (the dialog then closes).
    property var choose: function(code) { return true }

    function openFor(current, other, chooser) {
        currentCode = current
        otherCode = other
        choose = chooser
        search.text = ""
        open()
        search.forceActiveFocus()
    }

    onClosed: search.text = ""

    contentItem: ColumnLayout {
        spacing: 10
        TextField {
            id: search
            objectName: "languageSearch"
            Layout.fillWidth: true
            placeholderText: "Search languages..."
            Accessible.name: "Search languages"
            leftPadding: 40
            Keys.onDownPressed: list.forceActiveFocus()
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                text: "search"
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.mutedText
            }
        }
        KeyboardList {
            id: list
            objectName: "languageList"
            Accessible.name: "Languages"
            Layout.preferredWidth: 400
            Layout.preferredHeight: 440
            clip: true
            model: TranslationLanguages._getFiltered(search.text)
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property var modelData
                readonly property bool current: modelData.code === dialog.currentCode
                readonly property bool taken: modelData.code === dialog.otherCode
                objectName: "language_" + modelData.code
                width: ListView.view.width
                height: 52
                highlighted: current
                Accessible.name: modelData.name
                Accessible.description: taken ? "On the other side" : ""
                onClicked: if (dialog.choose(modelData.code)) dialog.close()
                contentItem: RowLayout {
                    spacing: 14
                    Text {
                        text: row.modelData.flag
                        font.pixelSize: 26
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            font.pixelSize: 15
                            font.weight: row.current ? Font.DemiBold : Font.Normal
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: row.taken
                            text: "On the other side"
                            font.pixelSize: 12
                            color: Theme.mutedText
                        }
                    }
                    Text {
                        visible: row.current
                        text: "check"
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.primary
                    }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: list.count === 0
                text: "No language matches"
                color: Theme.mutedText
            }
        }
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: "Cancel"
            flat: true
            onClicked: dialog.reject()
        }
    }
}
