import QtQuick
import QtQuick.Layouts
import Vellora

// A page's title, with an optional grey line under it.
ColumnLayout {
    property string title
    property string subtitle
    Layout.fillWidth: true
    Layout.bottomMargin: 8
    spacing: 4
    Text {
        text: parent.title
        font.pixelSize: 24
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Text {
        visible: parent.subtitle.length > 0
        text: parent.subtitle
        font.pixelSize: 14
        color: Theme.mutedText
    }
}
