// The location card: the selected node's flag and title; a tap anywhere opens the node selection.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../widgets"

AbstractButton {
    id: card
    property string label
    property string nodeTitle
    property string flagKind: "none"
    property url flagSource
    property string flag
    property string moreName

    implicitHeight: 72
    focusPolicy: Qt.NoFocus
    text: label
    Accessible.name: label
    Accessible.description: nodeTitle
    Accessible.onPressAction: clicked()

    background: Item {
        // A light shadow under the white card.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: 18
            color: Qt.rgba(0.12, 0.16, 0.4, 0.07)
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: card.down ? "#F8FAFC" : "white"
            border.color: "#E8ECF4"
        }
    }

    contentItem: RowLayout {
        spacing: 14

        // The flag: an image cropped to the box with rounded corners, or an emoji; nothing when it
        // cannot be loaded.
        FlagSquare {
            objectName: "locationFlag"
            Layout.leftMargin: 4
            kind: card.flagKind
            source: card.flagSource
            flag: card.flag
            radius: 8
            textSize: 20
            color: "transparent"
            surroundColor: card.down ? "#F8FAFC" : "white"
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: card.label
                color: "#8592A3"
                font.pixelSize: 12
            }
            Label {
                objectName: "selectedNodeTitle"
                Layout.fillWidth: true
                text: card.nodeTitle
                textFormat: Text.PlainText
                color: "#1F2937"
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
        }

        ToolButton {
            objectName: "moreButton"
            text: "⋯"
            font.pixelSize: 20
            Accessible.name: card.moreName
            Accessible.onPressAction: clicked()
            onClicked: card.clicked()
        }
    }
}
