// A link in text form: pressed with the pointer or the keyboard, and a "Press" for screen readers.
import QtQuick
import QtQuick.Controls

AbstractButton {
    id: link
    property color color: "#4F46E5"
    property int pixelSize: 13

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    hoverEnabled: true
    padding: 2

    contentItem: Label {
        text: link.text
        color: link.color
        font.pixelSize: link.pixelSize
        font.weight: Font.Medium
        font.underline: link.hovered
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
