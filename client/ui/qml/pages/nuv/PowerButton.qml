// The power button: the glow around it, a white circle with the power symbol, and the progress
// ring while an action runs. Only the circle takes taps.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes

Item {
    id: power
    property bool connectingLook: false
    property bool connectedLook: false
    property int actionCount: 0
    property color symbolColor: "#8592A3"
    property alias text: circle.text
    signal tapped()

    implicitWidth: 190
    implicitHeight: 190

    // The glow and the ring are the connection figures; see ConnectionAnimation and
    // ArcGrowingIndicator.
    property alias glow: glowSlot.data
    property alias ring: ringSlot.data
    Item { id: glowSlot; anchors.fill: parent }

    // A soft shadow under the circle.
    Repeater {
        model: 4
        Rectangle {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 4
            width: 120 + (index + 1) * 4
            height: width
            radius: width / 2
            color: Qt.rgba(0.1, 0.15, 0.35, 0.05)
        }
    }

    AbstractButton {
        id: circle
        objectName: "powerButton"
        anchors.centerIn: parent
        width: 120
        height: 120
        focusPolicy: Qt.NoFocus
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: power.tapped()
        // Taps count inside the circle only.
        containmentMask: QtObject {
            function contains(point: point) : bool {
                return Math.hypot(point.x - 60, point.y - 60) <= 60
            }
        }
        background: Rectangle {
            radius: width / 2
            color: circle.down ? "#F3F4F6" : "white"
        }
        contentItem: Item {
            // The power symbol: an open ring and a bar through its gap.
            Shape {
                anchors.centerIn: parent
                width: 52
                height: 52
                ShapePath {
                    strokeColor: power.symbolColor
                    strokeWidth: 5
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 26; centerY: 28
                        radiusX: 19; radiusY: 19
                        startAngle: -60
                        sweepAngle: 300
                    }
                }
                ShapePath {
                    strokeColor: power.symbolColor
                    strokeWidth: 5
                    capStyle: ShapePath.RoundCap
                    startX: 26; startY: 4
                    PathLine { x: 26; y: 26 }
                }
            }
        }
    }

    Item { id: ringSlot; anchors.centerIn: parent; width: 120; height: 120 }
}
