// The row at the top of a pushed page: a back arrow, a gap and the title. The whole row is one
// control, so a click anywhere on it goes back.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes

AbstractButton {
    id: row
    property string title
    property int titleSize: 18

    implicitHeight: 40
    implicitWidth: content.implicitWidth
    hoverEnabled: true
    Accessible.name: title
    Accessible.role: Accessible.Button

    background: Rectangle {
        radius: 8
        color: row.hovered ? "#F3F4F6" : "transparent"
    }

    contentItem: RowLayout {
        id: content
        spacing: 10

        Shape {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: "#111827"
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: 17; startY: 10
                PathLine { x: 3; y: 10 }
                PathMove { x: 9; y: 4 }
                PathLine { x: 3; y: 10 }
                PathLine { x: 9; y: 16 }
            }
        }
        Label {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: row.titleSize
            font.bold: true
            color: "#111827"
            elide: Text.ElideRight
        }
    }
}
