import QtQuick
import Clavern 1.0 as C

// Stands in for the settings panel until it is built.
PanelFrame {
    heading: C.Translate.Text("SettingsGroup1Heading") || ""
    radius: 0
    headerOffset: 64
    Column {
        spacing: 14
        Repeater {
            model: ["SettingsFlag01Caption", "SettingsFlag02Caption", "SettingsFlag04Caption", "SettingsGroup3Heading", "SettingsGroup5Heading"]
            Text { text: C.Translate.Text(modelData) || ""; color: "#CCEEEEEE"; font.pixelSize: 16 }
        }
    }
}
