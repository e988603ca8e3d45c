// A small outline icon of our own drawing on a 24-pixel grid, scaled to the item's size:
// "person", "lock", "eye", "eyeOff" or "back".
import QtQuick
import QtQuick.Shapes

Item {
    id: icon
    property string name
    property color color: "#64748B"

    readonly property var paths: ({
        person: "M8 8 a4 4 0 1 0 8 0 a4 4 0 1 0 -8 0 M4 20 c0 -4 4 -6 8 -6 s8 2 8 6",
        lock: "M6 11 h12 v9 h-12 z M8 11 v-3 a4 4 0 0 1 8 0 v3 M12 15 v2",
        eye: "M2 12 c3 -5 7 -7 10 -7 s7 2 10 7 c-3 5 -7 7 -10 7 s-7 -2 -10 -7 z M9 12 a3 3 0 1 0 6 0 a3 3 0 1 0 -6 0",
        eyeOff: "M2 12 c3 -5 7 -7 10 -7 s7 2 10 7 c-3 5 -7 7 -10 7 s-7 -2 -10 -7 z M9 12 a3 3 0 1 0 6 0 a3 3 0 1 0 -6 0 M4 4 L20 20",
        back: "M19 12 H5 M11 6 L5 12 L11 18"
    })

    implicitWidth: 20
    implicitHeight: 20
    // Drawn with multisampling, so the thin strokes stay smooth.
    layer.enabled: true
    layer.samples: 4

    Shape {
        width: 24
        height: 24
        transformOrigin: Item.TopLeft
        scale: Math.min(icon.width, icon.height) / 24

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}
