// A button with a filled background of its own. The style's raised button draws its shadow through
// a shader layer, which Qt Quick's software renderer (what the host draws with where OpenGL runs on
// the processor) cannot draw: the whole background would be missing there.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

Button {
    id: control
    // The texts as written, not in capitals.
    font.capitalization: Font.MixedCase
    Accessible.onPressAction: if (enabled) clicked()

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 36
        radius: 6
        color: {
            if (!control.enabled)
                return control.Material.buttonDisabledColor
            if (control.flat)
                return control.down || control.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
            const base = control.highlighted ? control.Material.accentColor : "#E5E7EB"
            return control.down ? Qt.darker(base, 1.15) : control.hovered ? Qt.darker(base, 1.06) : base
        }
    }
}
