// The main connect screen at "/" and "/nuv". Its state object drives the connection; this page
// only lays out and binds.
//
// This is the plain form that makes the connection flow usable: the power button, the status text
// and the selected node's title, which opens the node selection. The screen's full layout replaces the column below: the
// background gradient and header band, the top bar with settings and the update notice, the
// animated figures around the power button, the location card with the node selection, the
// subscription note, the window's own minimize and close buttons, and the drag band.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvane.Ui.State

Page {
    id: page
    property string location

    NuvPageState {
        id: nuv
        screen: page
    }
    StackView.onRemoved: nuv.dispose()

    // Until the screen's top bar arrives, a plain button opens the settings screen.
    ToolButton {
        objectName: "settingsButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        text: appState.strings.settingsPageTitle
        Accessible.name: "Settings"
        onClicked: nuv._openSettingsWindow()
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20

        RoundButton {
            objectName: "powerButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 140
            implicitHeight: 140
            text: nuv.powerButtonText
            font.pixelSize: 20
            onClicked: nuv._handleNuvAction()
        }

        Label {
            objectName: "statusText"
            Layout.alignment: Qt.AlignHCenter
            text: nuv.statusText
            font.bold: true
            font.pixelSize: 28
        }

        // Opens the node selection screen; without a chosen node it invites the user to choose one.
        Button {
            objectName: "selectedNodeTitle"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: nuv.selectedNodeTitle !== "" ? nuv.selectedNodeTitle : appState.strings.nodeSelectionTitle
            font.pixelSize: 16
            onClicked: nuv.chooseLocation()
        }
    }
}
