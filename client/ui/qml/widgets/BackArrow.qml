// The arrow of a back control: a shaft and a head pointing left, 20 by 20 pixels.
import QtQuick
import QtQuick.Shapes

Shape {
    implicitWidth: 20
    implicitHeight: 20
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
