// The app-wide messenger's current bar at the bottom of the window: its text and, when it has
// one, its action and a close mark. A floating bar is inset above the bottom edge.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Rectangle {
    id: bar
    required property QtObject messenger
    property string dismissName
    readonly property bool hasAction: messenger.actionLabel !== ""

    objectName: "messageBar"
    visible: messenger.shown
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: messenger.floating ? 12 : 0
    height: content.implicitHeight + 24
    radius: messenger.floating ? 6 : 0
    color: messenger.error ? "#991B1B" : "#323232"

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        Label {
            objectName: "messageBarText"
            Layout.fillWidth: true
            text: bar.messenger.text
            textFormat: Text.PlainText
            color: "white"
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "messageBarAction"
            visible: bar.hasAction
            flat: true
            text: bar.messenger.actionLabel
            Accessible.onPressAction: if (enabled) clicked()
            Material.foreground: "#A5B4FC"
            onClicked: bar.messenger.runAction()
        }
        ToolButton {
            objectName: "messageBarClose"
            visible: bar.hasAction
            text: "\u00d7"
            Accessible.name: bar.dismissName
            Accessible.onPressAction: if (enabled) clicked()
            Material.foreground: "white"
            onClicked: bar.messenger.dismiss()
        }
    }
}
