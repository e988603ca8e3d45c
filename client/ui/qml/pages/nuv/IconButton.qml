// A 38-pixel square button that shows only a mark; its accessible name says what it does.
import QtQuick
import QtQuick.Controls

AbstractButton {
    id: button
    property color markColor: "white"
    property color fillColor: Qt.rgba(1, 1, 1, 0.16)
    default property alias mark: markArea.data

    implicitWidth: 38
    implicitHeight: 38
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.name: text
    // Qt Quick's buttons do not answer the accessibility "Press" action by themselves.
    Accessible.onPressAction: clicked()

    background: Rectangle {
        radius: 10
        color: button.down ? Qt.rgba(1, 1, 1, 0.32) : button.hovered ? Qt.rgba(1, 1, 1, 0.24) : button.fillColor
        border.color: Qt.rgba(1, 1, 1, 0.28)
    }
    contentItem: Item {
        id: markArea
    }
}
