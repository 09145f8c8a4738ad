import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Live translation in one mode: the languages, the two sides next to each other (one above the
// other in a narrow window, or one alone in full screen) and the controls.
Item {
    id: translation
    property alias mode: page.mode

    TranslationPageController { id: page }

    readonly property bool narrow: width < 760
    readonly property int fullscreenSide: page.fullscreenSide

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: translation.fullscreenSide === TranslationPageController.NoSide ? 28 : 0
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            visible: translation.fullscreenSide === TranslationPageController.NoSide
            spacing: 10
            Text {
                text: page.mode === TranslationPageController.TwoWay ? "swap_horiz" : "arrow_forward"
                font.family: Theme.iconFamily
                font.pixelSize: 28
                color: Theme.recordBlue
            }
            Text {
                text: page.mode === TranslationPageController.TwoWay ? "Two-way Translation" : "One-way Translation"
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                text: page.mode === TranslationPageController.TwoWay ? "(Source ↔ Target)" : "(Auto-detect → Target)"
                font.pixelSize: 15
                color: Theme.mutedText
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "saveToLibraryButton"
                iconName: "library_add"
                tip: "Save to library"
                Accessible.description: "Saves both sides as a transcript"
                enabled: page.canSave
                onClicked: page.saveToLibrary()
            }
            IconButton {
                objectName: "saveToFileButton"
                iconName: "download"
                tip: "Save to file"
                Accessible.description: "Saves both sides as a text file"
                enabled: page.canSave
                onClicked: page.saveToFile()
            }
            IconButton {
                objectName: "copyAllButton"
                iconName: page.copiedAll ? "check" : "content_copy"
                tip: "Copy all"
                Accessible.description: "Copies both sides to the clipboard"
                enabled: page.canShareAll
                onClicked: page.copyAll()
            }
            IconButton {
                objectName: "emailAllButton"
                iconName: "mail_outline"
                tip: "Email all"
                Accessible.description: "Opens a new e-mail with both sides"
                enabled: page.canShareAll
                onClicked: page.emailAll()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: translation.fullscreenSide === TranslationPageController.NoSide
            spacing: 12
            TranslationLanguageButton {
                objectName: "sourceLanguageButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: page.sourceButtonText
                choosable: page.mode === TranslationPageController.TwoWay
                enabled: page.canChooseSource
                onClicked: languageDialog.openFor(page.langA, page.langB,
                                                  code => page.chooseLanguage(TranslationPageController.SideA, code))
            }
            IconButton {
                objectName: "swapButton"
                iconName: "swap_horiz"
                tip: "Swap languages"
                tone: Theme.recordBlue
                enabled: page.canSwap
                onClicked: page._swapLanguages()
            }
            TranslationLanguageButton {
                objectName: "targetLanguageButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: page.targetTitle
                enabled: page.canChooseTarget
                onClicked: languageDialog.openFor(page.langB, page.langA,
                                                  code => page.chooseLanguage(TranslationPageController.SideB, code))
            }
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            columns: translation.narrow || translation.fullscreenSide !== TranslationPageController.NoSide ? 1 : 2
            rowSpacing: 16
            columnSpacing: 16
            Repeater {
                model: 2
                TranslationSide {
                    controller: page
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 1
                    fullscreen: translation.fullscreenSide === index
                    visible: translation.fullscreenSide === TranslationPageController.NoSide || fullscreen
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: translation.fullscreenSide === TranslationPageController.NoSide ? 0 : 16
            spacing: 12
            readonly property bool fullscreen: translation.fullscreenSide !== TranslationPageController.NoSide

            RowLayout {
                spacing: 2
                IconButton {
                    iconName: "text_decrease"
                    tip: "Decrease font size"
                    onClicked: page.changeFontSize(-1, parent.parent.fullscreen)
                }
                Text {
                    objectName: "fontSizeLabel"
                    text: Math.round(page.fontSize) + "px"
                    color: Theme.text
                }
                IconButton {
                    iconName: "text_increase"
                    tip: "Increase font size"
                    onClicked: page.changeFontSize(1, parent.parent.fullscreen)
                }
            }
            ActionButton {
                objectName: "clearButton"
                visible: !parent.fullscreen
                text: "Clear"
                iconName: "clear"
                outlined: true
                onClicked: page._clearText()
            }
            ActionButton {
                objectName: "translationButton"
                Layout.preferredWidth: parent.fullscreen ? 150 : 210
                implicitHeight: 50
                busy: page.isBusy
                enabled: !page.isBusy
                iconName: page.isRecording ? "stop" : "mic"
                tone: page.isRecording ? Theme.stopRed : Theme.recordBlue
                text: page.isRecording ? "Stop" : (parent.fullscreen ? "Start" : "Start Translation")
                onClicked: page.toggle()
            }
        }
    }

    TranslationLanguageDialog { id: languageDialog }
}
