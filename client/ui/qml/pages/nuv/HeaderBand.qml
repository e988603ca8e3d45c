// The band across the top of the main screen: a vertical gradient with rounded bottom corners.
import QtQuick

Item {
    id: band
    property color topColor
    property color bottomColor
    property real cornerRadius: 28

    clip: true
    // Rounded only at the bottom: the rectangle's top corners lie above the band and are cut off.
    Rectangle {
        y: -band.cornerRadius
        width: band.width
        height: band.height + band.cornerRadius
        radius: band.cornerRadius
        gradient: Gradient {
            GradientStop { position: 0.0; color: band.topColor }
            GradientStop { position: 1.0; color: band.bottomColor }
        }
    }
}
