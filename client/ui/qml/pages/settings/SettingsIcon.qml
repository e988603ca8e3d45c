// The settings screen's line icons, drawn on a 24 x 24 grid: "person", "apps", "gear", "info",
// "chevron" and "back".
import QtQuick
import QtQuick.Shapes

Shape {
    id: icon
    property string kind
    property color color: "#374151"

    readonly property var filled: ({
        person: "M12 12.5a4.25 4.25 0 1 0 0-8.5 4.25 4.25 0 0 0 0 8.5zM3.5 20.5c0-4.2 3.8-6.5 8.5-6.5s8.5 2.3 8.5 6.5z",
        apps: "M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h6v6h-6z",
        info: "M11 7h2v2h-2zM11 10.5h2V17h-2z"
    })
    readonly property var outlined: ({
        gear: "M19.06 10.60L21.45 11.03L21.45 12.97L19.06 13.40L17.99 16.00L19.37 18.00L18.00 19.37L16.00 17.99L13.40 19.06L12.97 21.45L11.03 21.45L10.60 19.06L8.00 17.99L6.00 19.37L4.63 18.00L6.01 16.00L4.94 13.40L2.55 12.97L2.55 11.03L4.94 10.60L6.01 8.00L4.63 6.00L6.00 4.63L8.00 6.01L10.60 4.94L11.03 2.55L12.97 2.55L13.40 4.94L16.00 6.01L18.00 4.63L19.37 6.00L17.99 8.00ZM15 12a3 3 0 1 0-6 0 3 3 0 0 0 6 0z",
        info: "M21 12a9 9 0 1 0-18 0 9 9 0 0 0 18 0z",
        chevron: "M9 6l6 6-6 6",
        back: "M20 12H5M11 5l-7 7 7 7"
    })

    implicitWidth: 24
    implicitHeight: 24
    antialiasing: true
    layer.enabled: true
    layer.samples: 4

    transform: Scale { xScale: icon.width / 24; yScale: icon.height / 24 }

    ShapePath {
        strokeWidth: -1
        fillColor: icon.color
        PathSvg { path: icon.filled[icon.kind] || "" }
    }
    ShapePath {
        strokeColor: icon.color
        strokeWidth: 1.8
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: icon.outlined[icon.kind] || "" }
    }
}
