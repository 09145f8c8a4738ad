import QtQuick
import Vellora

// Text whose digits all take the same width, so a counting timer does not shift as it runs.
Row {
    id: tabular
    property string text
    property color color: Theme.text
    property font font

    FontMetrics {
        id: metrics
        font: tabular.font
    }
    // The widest digit sets every digit's box.
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d)
            widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }

    Repeater {
        model: tabular.text.split("")
        delegate: Text {
            required property string modelData
            width: modelData >= "0" && modelData <= "9" ? tabular.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            font: tabular.font
            color: tabular.color
        }
    }
}
