// The progress ring over the power button while a connect or disconnect runs: it grows clockwise
// from 12 o'clock to a full circle in 12.6 seconds. The screen that holds it calls rebuild() each
// time it rebuilds, which starts a ring that stands still again while `active` holds.
import QtQuick
import QtQuick.Shapes
import Halvane.Ui.Figures

Item {
    id: indicator
    property bool active: false
    property int actionCount: 0

    function rebuild() { ringState.rebuild(active, actionCount) }

    implicitWidth: 120
    implicitHeight: 120

    ArcGrowingIndicatorState { id: ringState }
    Component.onCompleted: ringState.create(active, actionCount)
    onActiveChanged: rebuild()
    onActionCountChanged: rebuild()

    Shape {
        anchors.fill: parent
        visible: ringState.drawn && ringState.sweepDegrees > 0

        ShapePath {
            strokeColor: ringState.color
            strokeWidth: ringState.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: indicator.width / 2
                centerY: indicator.height / 2
                radiusX: ringState.radius
                radiusY: ringState.radius
                startAngle: ringState.startDegrees
                sweepAngle: ringState.sweepDegrees
            }
        }
    }
}
