import QtQuick
import QtQuick.Layouts
import Vellora

// A rounded card on a page; its children stack top to bottom.
Rectangle {
    id: card
    default property alias content: column.data
    property alias spacing: column.spacing
    property real padding: 0
    property color outline: Theme.divider

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 14
    color: Theme.card
    border.color: outline

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 0
    }
}
