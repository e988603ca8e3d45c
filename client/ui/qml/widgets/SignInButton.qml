// The sign-in button: indigo to violet, a small white spinner instead of its text while busy, and
// a light sweep that slides across it and fades in while the pointer is over it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

AbstractButton {
    id: button
    property bool busy: false
    property bool sweepShown: false

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    hoverEnabled: true
    implicitHeight: 50

    background: Rectangle {
        radius: 14
        clip: true
        opacity: button.enabled || button.busy ? 1 : 0.6
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: button.pressed ? "#4338CA" : "#4F46E5" }
            GradientStop { position: 1; color: button.pressed ? "#6D28D9" : "#7C3AED" }
        }

        Rectangle {
            id: sweep
            width: parent.width * 0.35
            height: parent.height * 2
            y: -parent.height / 2
            rotation: 20
            opacity: button.sweepShown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.35) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
            NumberAnimation on x {
                running: button.sweepShown
                loops: Animation.Infinite
                from: -sweep.width * 1.5
                to: button.width + sweep.width / 2
                duration: 1400
                easing.type: Easing.InOutQuad
            }
        }
    }

    contentItem: Item {
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        BusyIndicator {
            objectName: "signInSpinner"
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 26
            height: 26
            Material.accent: "white"
        }
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
