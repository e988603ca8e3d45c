// The frame's current dialog: title, text and a row of buttons. Pressing a button answers with it;
// Escape or a click outside closes the dialog without an answer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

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

    // A dialog that replaced this one is already showing again when the late signal arrives.
    onClosed: if (dialogs.shown && !visible) dialogs.dismiss()

    Label {
        objectName: "appDialogText"
        width: parent.width
        text: dialog.dialogs.text
        wrapMode: Text.Wrap
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Repeater {
            model: dialog.dialogs.buttonLabels
            Button {
                required property int index
                required property string modelData
                objectName: "appDialogButton" + index
                Layout.bottomMargin: 8
                Layout.rightMargin: index === dialog.dialogs.buttonLabels.length - 1 ? 16 : 0
                flat: true
                text: modelData
                onClicked: dialog.dialogs.choose(index)
            }
        }
    }
}
