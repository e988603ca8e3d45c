// A white card with rounded corners and a soft shadow; its children stack from the top.
import QtQuick
import QtQuick.Layouts

Item {
    id: card
    default property alias content: column.data
    implicitHeight: column.implicitHeight + 40

    // The shadow: two faint, slightly larger rounded rectangles behind the card.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        anchors.topMargin: 0
        radius: 14
        color: "#0A000000"
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        anchors.topMargin: 1
        radius: 13
        color: "#0F000000"
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "white"
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
    }
}
