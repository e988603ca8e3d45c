// A node's flag in a rounded square: nothing, a network or bundled image cropped to fill it, or an
// emoji as text. The kind and the image's address come from the node list model. An image that
// cannot be loaded leaves the square empty.
import QtQuick
import QtQuick.Shapes

Rectangle {
    id: square
    property string kind: "none"  // "none", "network", "asset" or "text"
    property url source
    property string flag
    property int textSize: 18
    // The colour around the square: images get their corners rounded by painting over them.
    property color surroundColor: "white"

    implicitWidth: 34
    implicitHeight: 34
    radius: 10
    color: "#F1F2F4"

    Image {
        id: picture
        anchors.fill: parent
        visible: (square.kind === "network" || square.kind === "asset") && status === Image.Ready
        source: square.kind === "network" || square.kind === "asset" ? square.source : ""
        fillMode: Image.PreserveAspectCrop
        // Twice the square's own size, for sharp pixels on dense screens. Fixed rather than bound
        // to the laid-out width: a size that changes while the layout settles fetches the image
        // again.
        sourceSize: Qt.size(square.implicitWidth * 2, square.implicitHeight * 2)
        asynchronous: true
        smooth: true
    }

    // Qt Quick has no rounded clip: the four corners outside the rounded square are painted in the
    // surrounding colour over the image.
    Shape {
        anchors.fill: parent
        visible: picture.visible
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeWidth: -1
            fillColor: square.surroundColor
            fillRule: ShapePath.OddEvenFill
            startX: 0; startY: 0
            PathLine { x: square.width; y: 0 }
            PathLine { x: square.width; y: square.height }
            PathLine { x: 0; y: square.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: square.radius; y: 0 }
            PathLine { x: square.width - square.radius; y: 0 }
            PathArc { x: square.width; y: square.radius; radiusX: square.radius; radiusY: square.radius }
            PathLine { x: square.width; y: square.height - square.radius }
            PathArc { x: square.width - square.radius; y: square.height; radiusX: square.radius; radiusY: square.radius }
            PathLine { x: square.radius; y: square.height }
            PathArc { x: 0; y: square.height - square.radius; radiusX: square.radius; radiusY: square.radius }
            PathLine { x: 0; y: square.radius }
            PathArc { x: square.radius; y: 0; radiusX: square.radius; radiusY: square.radius }
        }
    }

    Text {
        anchors.centerIn: parent
        visible: square.kind === "text"
        text: square.flag
        textFormat: Text.PlainText
        font.pixelSize: square.textSize
    }
}
