// The search box of the node selection screen. It keeps its own text while the user types and takes
// over a different text handed in; the clear cross shows only while there is text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes

Rectangle {
    id: box
    property string text
    property string hint
    property string clearName
    signal edited(string text)

    implicitHeight: 44
    radius: 12
    color: "#F3F4F6"
    border.color: field.activeFocus ? "#6366F1" : "transparent"
    border.width: 1.5

    onTextChanged: {
        if (field.text !== text) {
            field.text = text
            field.cursorPosition = field.length
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 8

        Shape {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: "#9CA3AF"
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 7.5; centerY: 7.5; radiusX: 5.5; radiusY: 5.5; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: "#9CA3AF"
                strokeWidth: 2
                capStyle: ShapePath.RoundCap
                startX: 11.5; startY: 11.5
                PathLine { x: 16; y: 16 }
            }
        }

        TextField {
            id: field
            objectName: "nodeSearchField"
            Layout.fillWidth: true
            text: box.text
            placeholderText: box.hint
            placeholderTextColor: "#9CA3AF"
            color: "#111827"
            font.pixelSize: 14
            background: null
            leftPadding: 0
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: box.hint
            onTextEdited: box.edited(text)
        }

        ToolButton {
            objectName: "nodeSearchClear"
            visible: field.text.length > 0
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            text: "\u00d7"
            font.pixelSize: 20
            Accessible.name: box.clearName
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: {
                field.text = ""
                box.edited("")
            }
        }
    }
}
