// Four soft blue circles that drift across the background, each once round its orbit every 25
// seconds. Each circle is painted once; only its place changes. Presses go through them.
import QtQuick
import Halvane.Ui.Figures

Item {
    id: shapes
    // Whether anything shows the circles: they hold still while not.
    property bool shown: true

    FloatingShapesState {
        id: shapesState
        width: shapes.width
        height: shapes.height
        shown: shapes.shown
    }

    Repeater {
        model: shapesState.shapeCount
        RadialGlow {
            required property int index
            readonly property rect box: shapesState.boxes.length > index ? shapesState.boxes[index] : Qt.rect(0, 0, 0, 0)
            visible: shapesState.boxes.length > index
            x: box.x
            y: box.y
            width: box.width
            height: box.height
            centreColor: shapesState.centreColor
            rimColor: shapesState.rimColor
        }
    }
}
