// Shown for a location that no route has.
import QtQuick
import QtQuick.Controls

Page {
    property string location
    property string errorText

    Label {
        objectName: "notFoundLabel"
        anchors.centerIn: parent
        text: "Page not found: " + errorText
    }
}
