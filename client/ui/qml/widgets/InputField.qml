// A rounded text field of the sign-in card with an icon at its start.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

TextField {
    id: field
    property string iconName

    Accessible.name: placeholderText
    implicitHeight: 48
    leftPadding: 44
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 15
    color: "#0F172A"
    placeholderTextColor: "#94A3B8"
    selectByMouse: true

    background: Rectangle {
        radius: 12
        color: field.activeFocus ? "white" : "#F8FAFC"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? "#6366F1" : "#E2E8F0"
        Behavior on border.color { ColorAnimation { duration: 150 } }

        LineIcon {
            name: field.iconName
            color: field.activeFocus ? "#6366F1" : "#94A3B8"
            width: 20
            height: 20
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
