import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// One side of the translation: its title and sharing buttons, the detection banner (side A),
// and its text, final in full colour and the partial rest in grey. Follows new text while the
// reader is near its end. In full screen the title becomes a coloured bar with a way back, and
// the text grows by a fifth.
Rectangle {
    id: side
    required property TranslationPageController controller
    required property int index
    property bool fullscreen: false

    readonly property bool isA: index === TranslationPageController.SideA
    readonly property string title: isA ? controller.sourceTitle : controller.targetTitle
    // The title without its flag, for a screen reader.
    readonly property string language: title.replace(/^\S+ /, "")
    readonly property string finalText: isA ? controller.finalA : controller.finalB
    readonly property string partialText: isA ? controller.shownPartialA : controller.shownPartialB
    readonly property bool hasText: isA ? controller.hasTextA : controller.hasTextB
    readonly property bool copied: isA ? controller.copiedA : controller.copiedB
    readonly property real textSize: controller.fontSize * (fullscreen ? 1.2 : 1)

    objectName: isA ? "sideA" : "sideB"
    radius: fullscreen ? 0 : 14
    color: Theme.card
    border.color: fullscreen ? "transparent" : Theme.divider
    clip: true

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                   .replace(/\n/g, "<br>")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: side.fullscreen ? 0 : 1
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: side.fullscreen ? Theme.recordBlue : "transparent"
            radius: side.fullscreen ? 0 : 13
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: side.fullscreen ? 6 : 18
                anchors.rightMargin: 8
                spacing: 2
                IconButton {
                    objectName: "exitFullscreenButton"
                    visible: side.fullscreen
                    iconName: "fullscreen_exit"
                    tip: "Exit fullscreen"
                    Accessible.description: "Show both sides again"
                    tone: "white"
                    onClicked: side.controller.setFullscreen(TranslationPageController.NoSide)
                }
                Text {
                    objectName: "sideTitle"
                    Layout.fillWidth: true
                    text: side.title
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: side.fullscreen ? "white" : Theme.text
                }
                IconButton {
                    objectName: "copySideButton"
                    iconName: side.copied ? "check" : "content_copy"
                    tip: "Copy"
                    Accessible.name: "Copy " + side.language
                    Accessible.description: "Copies this side's text to the clipboard"
                    enabled: side.hasText
                    tone: side.fullscreen ? "white" : Theme.text
                    disabledTone: side.fullscreen ? Qt.rgba(1, 1, 1, 0.45) : Theme.mutedText
                    onClicked: side.controller.copySide(side.index)
                }
                IconButton {
                    iconName: "mail_outline"
                    tip: "Email"
                    Accessible.name: "Email " + side.language
                    Accessible.description: "Opens a new e-mail with this side's text"
                    enabled: side.hasText
                    tone: side.fullscreen ? "white" : Theme.text
                    disabledTone: side.fullscreen ? Qt.rgba(1, 1, 1, 0.45) : Theme.mutedText
                    onClicked: side.controller.emailSide(side.index)
                }
                IconButton {
                    objectName: "fullscreenButton"
                    visible: !side.fullscreen
                    iconName: "fullscreen"
                    tip: "Fullscreen"
                    Accessible.name: "Show " + side.language + " in full screen"
                    onClicked: side.controller.setFullscreen(side.index)
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: !side.fullscreen
            color: Theme.divider
        }

        Rectangle {
            objectName: "detectionBanner"
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 0
            implicitHeight: 36
            visible: side.isA && side.controller.detectionBanner.length > 0
            radius: 8
            color: Theme.selection
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                text: side.controller.detectionBanner
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: side.fullscreen ? 32 : 18
            visible: side.hasText
            contentWidth: width
            contentHeight: textEdit.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            readonly property real endY: Math.max(0, contentHeight - height)

            onContentYChanged: if (!follow.running) side.controller._handleScroll(side.index, endY - contentY)

            NumberAnimation {
                id: follow
                target: flick
                property: "contentY"
                duration: 250
                easing.type: Easing.OutCubic
            }
            function scrollToEnd() {
                follow.stop()
                follow.from = contentY
                follow.to = endY
                follow.start()
            }

            TextEdit {
                id: textEdit
                objectName: "sideText"
                width: flick.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                font.pixelSize: side.textSize
                color: Theme.text
                selectionColor: Theme.selection
                selectedTextColor: Theme.text
                text: "<span style='white-space:pre-wrap'>" + side.escaped(side.finalText)
                      + "<span style='color:" + Theme.mutedText + "'>" + side.escaped(side.partialText)
                      + "</span></span>"
                LineSpacing {
                    document: textEdit.textDocument
                    lineHeight: side.textSize * (side.fullscreen ? 1.6 : 1.5)
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !side.hasText
            Text {
                objectName: "sidePlaceholder"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: side.fullscreen ? 32 : 18
                text: side.controller.isRecording ? "Listening..." : "Text will appear here"
                font.italic: true
                font.pixelSize: side.textSize
                color: Theme.mutedText
            }
        }
    }

    Connections {
        target: side.controller
        function onScrollToEnd(which) {
            if (which === side.index)
                Qt.callLater(flick.scrollToEnd)
        }
    }
}
