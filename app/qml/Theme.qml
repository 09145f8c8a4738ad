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

    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"

    readonly property int themeChangeMs: 200
}
