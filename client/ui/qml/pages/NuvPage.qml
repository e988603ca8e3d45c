// The main connect screen at "/" and "/nuv", drawn back to front: the background, the header band,
// the grid and the floating shapes, the content column, the drag band and the window's own buttons.
// Its state object drives everything; this page only lays out and binds.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Halvane.Ui.Figures
import Halvane.Ui.State
import "nuv"
import "../widgets"

Page {
    id: page
    property string location
    readonly property var strings: appState.strings

    NuvPageState {
        id: nuv
        screen: page
    }
    StackView.onRemoved: nuv.dispose()
    // Every change the screen shows rebuilds it, and a rebuild restarts a ring that has completed
    // while an action still runs.
    Connections {
        target: nuv
        function onShownStatusChanged() { ring.rebuild() }
        function onSelectedNodeChanged() { ring.rebuild() }
        function onAccountChanged() { ring.rebuild() }
    }

    // 1. A light diagonal gradient.
    background: Shape {
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: page.width; y2: page.height
                GradientStop { position: 0.0; color: "#F5F7FF" }
                GradientStop { position: 0.55; color: "#EEF2FB" }
                GradientStop { position: 1.0; color: "#F7F5FF" }
            }
            startX: 0; startY: 0
            PathLine { x: page.width; y: 0 }
            PathLine { x: page.width; y: page.height }
            PathLine { x: 0; y: page.height }
            PathLine { x: 0; y: 0 }
        }
    }

    // 2. The header band, blue to violet.
    HeaderBand {
        width: parent.width
        height: topBar.height + 64
        topColor: "#3B5BDB"
        bottomColor: "#7048E8"
    }

    // The figures move only while this page is what the window shows.
    PageOnScreen {
        id: onScreen
        window: page.Window.window
        stackIndex: page.StackView.index
        stackDepth: appState.router.depth
    }

    // 3. The grid and the floating shapes (they take no input).
    GridLines { anchors.fill: parent }
    FloatingShapes { anchors.fill: parent; shown: onScreen.shown }

    // 4. The content.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            id: topBar
            Layout.fillWidth: true
            title: "Halvane"
            showUpdate: nuv.updatePillShown
            settingsName: page.strings.settingsPageTitle
            updateText: page.strings.updateAvailable
            downloadText: page.strings.downloadNow
            onSettings: nuv._openSettingsWindow()
            onDownload: nuv.download()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 380)
                spacing: 14

                PowerButton {
                    Layout.alignment: Qt.AlignHCenter
                    text: nuv.powerButtonText
                    connectingLook: nuv.connectingLook
                    connectedLook: nuv.connectedLook
                    actionCount: nuv.actionCount
                    symbolColor: nuv.powerSymbolColor
                    onTapped: nuv._handleNuvAction()
                    glow: ConnectionAnimation {
                        anchors.fill: parent
                        isConnecting: nuv.connectingLook
                        isConnected: nuv.connectedLook
                        shown: onScreen.shown
                    }
                    ring: ArcGrowingIndicator {
                        id: ring
                        anchors.fill: parent
                        active: nuv.connectingLook
                        actionCount: nuv.actionCount
                    }
                }

                Label {
                    objectName: "statusText"
                    Layout.alignment: Qt.AlignHCenter
                    text: nuv.statusText
                    color: "#1F2937"
                    font.bold: true
                    font.pixelSize: 22
                }

                LocationCard {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    label: page.strings.selectedLocation
                    nodeTitle: nuv.locationCard.title
                    flagKind: nuv.locationCard.flagKind
                    flagSource: nuv.locationCard.flagSource
                    flag: nuv.locationCard.flag
                    moreName: page.strings.nodeSelectionTitle
                    onClicked: nuv.chooseLocation()
                }

                AbstractButton {
                    id: note
                    objectName: "subscriptionNote"
                    Layout.alignment: Qt.AlignHCenter
                    visible: text.length > 0
                    text: nuv.subscriptionNote
                    focusPolicy: Qt.NoFocus
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: nuv.openSubscriptionPage()
                    contentItem: Label {
                        text: note.text
                        textFormat: Text.PlainText
                        color: "#8592A3"
                        font.pixelSize: 12
                        font.underline: true
                    }
                    background: null
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
        }
    }

    // 5. The drag band: it looks at every press in the top 80 pixels and lets it through.
    MouseArea {
        objectName: "dragBand"
        width: parent.width
        height: 80
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => {
            nuv.dragBandPressed(mouse.x, mouse.y, width, 0, 0)
            mouse.accepted = false
        }
    }

    // 6. and 7. The window's own buttons.
    IconButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        text: page.strings.closeApp
        onClicked: nuv.showCloseDialog()
        Item {
            anchors.centerIn: parent
            width: 16
            height: 16
            Rectangle { anchors.centerIn: parent; width: 18; height: 2; radius: 1; color: "white"; rotation: 45 }
            Rectangle { anchors.centerIn: parent; width: 18; height: 2; radius: 1; color: "white"; rotation: -45 }
        }
    }
    IconButton {
        objectName: "minimizeButton"
        anchors.top: parent.top
        anchors.topMargin: 8 + 46
        anchors.right: parent.right
        anchors.rightMargin: 12
        text: page.strings.minimize
        onClicked: nuv.minimizeWindow()
        Rectangle { anchors.centerIn: parent; width: 16; height: 2; radius: 1; color: "white" }
    }
}
