// _TopBar: the settings button, the product name, and the update row while a newer client exists.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: bar
    property string title
    property bool showUpdate: false
    property string settingsName
    property string updateText
    property string downloadText
    signal settings()
    signal download()

    // The update row sits below the drag band, so that a press on "Download Now" never starts a drag.
    implicitHeight: updateRow.visible ? updateRow.y + updateRow.height + 8 : 54

    IconButton {
        objectName: "settingsButton"
        x: 12
        y: 8
        text: bar.settingsName
        onClicked: bar.settings()
        // A menu mark: three bars.
        Column {
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                model: 3
                Rectangle { width: 16; height: 2; radius: 1; color: "white" }
            }
        }
    }

    Label {
        objectName: "appTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: bar.title
        color: "white"
        font.family: appState.brandFontFamily
        font.bold: true
        font.pixelSize: 22
        font.letterSpacing: 1.5
    }

    RowLayout {
        id: updateRow
        objectName: "updateRow"
        visible: bar.showUpdate
        anchors.horizontalCenter: parent.horizontalCenter
        y: 82
        spacing: 10

        Label {
            text: bar.updateText
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
        AbstractButton {
            id: downloadButton
            objectName: "downloadButton"
            text: bar.downloadText
            implicitWidth: downloadLabel.implicitWidth + 28
            implicitHeight: 30
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: bar.download()
            background: Rectangle {
                radius: 15
                color: downloadButton.down ? "#E0E7FF" : "white"
            }
            contentItem: Label {
                id: downloadLabel
                text: downloadButton.text
                color: "#4F46E5"
                font.pixelSize: 12
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
