// One tab of the settings screen's tab bar: a 44 x 44 icon square with the label under it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

AbstractButton {
    id: tabItem
    property int tab
    property string iconKind
    property string label
    property bool selected

    objectName: "settingsTab" + tab
    text: label
    Accessible.name: label
    Accessible.role: Accessible.PageTab
    Accessible.selected: selected
    Accessible.onPressAction: if (enabled) clicked()
    implicitWidth: Math.max(72, content.implicitWidth)
    implicitHeight: content.implicitHeight

    contentItem: ColumnLayout {
        id: content
        spacing: 6
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 44
            implicitHeight: 44
            radius: 12
            color: tabItem.selected ? "#E5E7EB" : (tabItem.hovered ? "#F3F4F6" : "transparent")
            SettingsIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                kind: tabItem.iconKind
                color: tabItem.selected ? "#111827" : "#9CA3AF"
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: tabItem.label
            font.pixelSize: 12
            font.bold: tabItem.selected
            color: tabItem.selected ? "#111827" : "#6B7280"
        }
    }
}
