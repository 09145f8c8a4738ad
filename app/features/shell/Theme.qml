pragma Singleton
import QtQuick
import Vellora

// The look of both themes: colours from the blue seed, the Inter type scale, the icon font.
// Every colour is a blend of its light and dark value by ThemeMode.darkness, which moves over
// 200 ms on a theme change, so everything drawn from here changes theme together.
QtObject {
    readonly property bool dark: ThemeMode.dark
    readonly property real darkness: ThemeMode.darkness
    function pick(light, dark) { return ThemeMode.blend(light, dark, darkness) }

    readonly property color seed: "#2196F3"
    readonly property color primary: pick("#0061A4", "#9ECAFF")
    readonly property color onPrimary: pick("#FFFFFF", "#003258")
    readonly property color pageBackground: pick("#F9F9FF", "#0D0D12")
    readonly property color card: pick("#FFFFFF", "#1A1A22")
    readonly property color text: pick("#1A1C1E", "#E3E2E6")
    readonly property color mutedText: pick("#5F6368", "#9AA0AA")
    readonly property color divider: pick("#E1E2EC", "#2A2A34")
    readonly property color selection: pick("#C5D9F8", "#2F4A78")
    // Behind the word being heard, like a marker pen.
    readonly property color spokenWord: pick("#FFE28A", "#6B5514")
    // Behind modal dialogs.
    readonly property color modalDim: pick(Qt.rgba(0, 0, 0, 0.32), Qt.rgba(0, 0, 0, 0.6))

    // The toast card: neutral for success, red for failure.
    function toastBackground(error) { return error ? pick("#FFE5E5", "#3B0D0D") : pick("#FFFFFF", "#111827") }
    function toastBorder(error) { return error ? pick("#FFB3B3", "#7F1D1D") : pick("#E5E7EB", "#374151") }
    function toastText(error) { return error ? pick("#7F1D1D", "#FFB4B4") : pick("#111827", "#FFFFFF") }
    function toastIcon(error) { return error ? toastText(true) : primary }
    readonly property real toastShadowOpacity: 0.12 + 0.23 * darkness
    // The snack-bar: inverse of the page.
    readonly property color snackBackground: pick("#2F3033", "#E3E2E6")
    readonly property color snackText: pick("#F1F0F4", "#1A1C1E")

    // The action colours of the recording controls.
    readonly property color recordBlue: "#2D6CF6"
    readonly property color stopRed: "#E53935"
    readonly property color continueOrange: "#FB8C00"
    readonly property color discardRed: pick("#D32F2F", "#FF8A80")

    readonly property string iconFamily: "Material Icons"
}
