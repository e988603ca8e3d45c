// The frame's current dialog: title, text and a row of buttons. Pressing a button answers with it;
// Escape or a click outside closes the dialog without an answer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

Dialog {
    id: dialog
    required property QtObject dialogs

    objectName: "appDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 360)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: dialogs.shown
    title: dialogs.title
    // Without transitions a closed dialog is gone at once, before a newer one can open.
    enter: null
    exit: null
    // Drawn without the style's shadow layer, which Qt Quick's software renderer cannot draw.
    background: Rectangle {
        radius: 8
        color: dialog.Material.dialogColor
    }

    // A dialog that replaced this one is already showing again when the late signal arrives.
    onClosed: if (dialogs.shown && !visible) dialogs.dismiss()

    Label {
        objectName: "appDialogText"
        width: parent.width
        text: dialog.dialogs.text
        wrapMode: Text.Wrap
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
            Repeater {
                model: dialog.dialogs.buttonLabels
                Button {
                    // The texts as written, not in capitals.
                    font.capitalization: Font.MixedCase
                    required property int index
                    required property string modelData
                    objectName: "appDialogButton" + index
                    flat: true
                    text: modelData
                    Accessible.onPressAction: if (enabled) clicked()
                    onClicked: dialog.dialogs.choose(index)
                }
            }
        }
    }
}
