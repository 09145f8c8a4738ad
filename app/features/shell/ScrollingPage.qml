import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// A page that scrolls: its children stack in a column centred on the page, at most `maxWidth`
// wide.
Flickable {
    id: page
    default property alias content: column.data
    property real maxWidth: 760
    readonly property real margin: 28

    clip: true
    contentHeight: column.implicitHeight + 2 * margin
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(page.width - 2 * page.margin, page.maxWidth)
        x: (page.width - width) / 2
        y: page.margin
        spacing: 12
    }
}
