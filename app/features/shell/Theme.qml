pragma Singleton
import QtQuick
import Vellora

// The look of both themes: colours from the blue seed, the Inter type scale, the icon font.
QtObject {
    readonly property bool dark: ThemeMode.dark

    readonly property color seed: "#2196F3"
    readonly property color primary: dark ? "#9ECAFF" : "#0061A4"
    readonly property color onPrimary: dark ? "#003258" : "#FFFFFF"
    readonly property color pageBackground: dark ? "#0D0D12" : "#F9F9FF"
    readonly property color card: dark ? "#1A1A22" : "#FFFFFF"
    readonly property color text: dark ? "#E3E2E6" : "#1A1C1E"
    readonly property color mutedText: dark ? "#9AA0AA" : "#5F6368"
    readonly property color divider: dark ? "#2A2A34" : "#E1E2EC"

    // The toast card: neutral for success, red for failure.
    function toastBackground(error) { return error ? (dark ? "#3B0D0D" : "#FFE5E5") : (dark ? "#111827" : "#FFFFFF") }
    function toastBorder(error) { return error ? (dark ? "#7F1D1D" : "#FFB3B3") : (dark ? "#374151" : "#E5E7EB") }
    function toastText(error) { return error ? (dark ? "#FFB4B4" : "#7F1D1D") : (dark ? "#FFFFFF" : "#111827") }
    function toastIcon(error) { return error ? toastText(true) : primary }
    readonly property real toastShadowOpacity: dark ? 0.35 : 0.12
    // The snack-bar: inverse of the page.
    readonly property color snackBackground: dark ? "#E3E2E6" : "#2F3033"
    readonly property color snackText: dark ? "#1A1C1E" : "#F1F0F4"

    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"

    readonly property int themeChangeMs: 200
}
