// Stands in for the screen of a route until that screen is built: the sign-in screen goes at
// "/login". It names the route it stands for.
import QtQuick
import QtQuick.Controls

Page {
    property string location

    Label {
        objectName: "routeLabel"
        anchors.centerIn: parent
        text: location
    }
}
