// The glow behind the power button: grey and pulsing while connecting, green with an arc that runs
// round the circle once connected, nothing otherwise. It asks for a 280-pixel square and fills
// whatever square it is given; the blur spills over its edges. Presses go through it.
import QtQuick
import QtQuick.Shapes
import Halvane.Ui.Figures

Item {
    id: glow
    property bool isConnecting: false
    property bool isConnected: false
    // Whether anything shows the glow: it holds still while not.
    property bool shown: true
    readonly property real ringRadius: glowState.radiusFactor * Math.min(width, height)

    implicitWidth: 280
    implicitHeight: 280

    ConnectionAnimationState {
        id: glowState
        isConnecting: glow.isConnecting
        isConnected: glow.isConnected
        shown: glow.shown
    }

    Repeater {
        model: glowState.rings
        BlurredRing {
            required property var modelData
            required property int index
            anchors.centerIn: parent
            radius: glow.ringRadius
            color: modelData.color
            strokeWidth: modelData.strokeWidth
            sigma: modelData.sigma
            opacity: glowState.ringOpacities[index]
            visible: opacity > 0
        }
    }

    Shape {
        anchors.fill: parent
        visible: glowState.sharpRingVisible

        ShapePath {
            strokeColor: "#16A34A"
            strokeWidth: 3
            fillColor: "transparent"
            PathAngleArc {
                centerX: glow.width / 2
                centerY: glow.height / 2
                radiusX: glow.ringRadius
                radiusY: glow.ringRadius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: glowState.sharpRingVisible && glowState.arcSweepDegrees > 0 ? "#84CC16" : "transparent"
            strokeWidth: 6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: glow.width / 2
                centerY: glow.height / 2
                radiusX: glow.ringRadius
                radiusY: glow.ringRadius
                startAngle: glowState.arcStartDegrees
                sweepAngle: glowState.arcSweepDegrees
            }
        }
    }
}
