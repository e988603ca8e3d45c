// The row at the top of a pushed page: a back arrow, a gap and the title. The whole row is one
// control, so a click anywhere on it goes back; a screen reader hears it as `backName`, followed by
// the title.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

AbstractButton {
    id: row
    property string title
    property string backName
    property int titleSize: 18

    implicitHeight: 40
    implicitWidth: content.implicitWidth
    hoverEnabled: true
    Accessible.name: backName
    Accessible.description: title
    Accessible.role: Accessible.Button
    // Qt Quick's buttons do not answer the accessibility "Press" action by themselves.
    Accessible.onPressAction: if (enabled) clicked()

    background: Rectangle {
        radius: 8
        color: row.hovered ? "#F3F4F6" : "transparent"
    }

    contentItem: RowLayout {
        id: content
        spacing: 10

        BackArrow {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Label {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: row.titleSize
            font.bold: true
            color: "#111827"
            elide: Text.ElideRight
        }
    }
}
