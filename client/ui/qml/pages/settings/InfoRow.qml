// A row with its text and a chevron at the right end; the whole row reacts to a click. An optional
// value stands before the chevron.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ItemDelegate {
    id: row
    property string value
    property bool showChevron: true

    Accessible.name: text
    Accessible.description: value
    Accessible.onPressAction: if (enabled) clicked()
    leftPadding: 4
    rightPadding: 4
    topPadding: 12
    bottomPadding: 12

    contentItem: RowLayout {
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: row.text
            font.pixelSize: 14
            color: "#1F2937"
            elide: Text.ElideRight
        }
        Label {
            visible: row.value !== ""
            text: row.value
            font.pixelSize: 14
            color: "#6B7280"
        }
        SettingsIcon {
            visible: row.showChevron
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            kind: "chevron"
            color: "#9CA3AF"
        }
    }
}
