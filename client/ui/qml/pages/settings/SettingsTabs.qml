// The settings screen's tab bar: the four tabs in a row that scrolls sideways when the window is
// narrow. A click asks for its tab through `tabChosen`.
import QtQuick
import QtQuick.Controls

Flickable {
    id: bar
    property int selectedTab
    property var strings
    signal tabChosen(int tab)

    implicitHeight: row.implicitHeight
    contentWidth: row.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        x: Math.max(0, (bar.width - implicitWidth) / 2)
        spacing: 12
        Repeater {
            model: [
                { icon: "person", label: bar.strings.settingsTabAccount },
                { icon: "apps", label: bar.strings.settingsTabGeneral },
                { icon: "gear", label: bar.strings.settingsTabAdvanced },
                { icon: "info", label: bar.strings.settingsTabAbout }
            ]
            TabItem {
                required property int index
                required property var modelData
                tab: index
                iconKind: modelData.icon
                label: modelData.label
                selected: bar.selectedTab === index
                onClicked: bar.tabChosen(index)
            }
        }
    }
}
