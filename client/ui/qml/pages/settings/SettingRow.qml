// A check box followed by its label. The box shows `value` and asks for the other mark through
// `toggled`; the mark changes only when the owner's value does. A disabled row greys its label and
// its box does not react. The label itself does not react.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row
    property string label
    property bool value
    property bool enabledRow: true
    signal toggled(bool mark)

    spacing: 4

    CheckBox {
        id: box
        objectName: row.objectName + "Box"
        Layout.alignment: Qt.AlignTop
        padding: 4
        checked: row.value
        // A click asks the owner; the mark itself stays until the owner's value changes.
        nextCheckState: () => checkState
        enabled: row.enabledRow
        Accessible.name: row.label
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.onToggleAction: if (enabled) clicked()
        onClicked: row.toggled(!row.value)
    }
    Label {
        id: labelText
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        // The first line sits level with the box; further lines run on under it.
        Layout.topMargin: Math.max(0, (box.height - fontMetrics.height) / 2)
        text: row.label
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: row.enabledRow ? "#1F2937" : "#9CA3AF"
        FontMetrics { id: fontMetrics; font: labelText.font }
    }
}
