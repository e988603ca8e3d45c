// A bold section title inside a settings card.
import QtQuick
import QtQuick.Controls

Label {
    font.pixelSize: 15
    font.bold: true
    color: "#111827"
    wrapMode: Text.Wrap
}
