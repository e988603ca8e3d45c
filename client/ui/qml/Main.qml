// TessmoorApp: the frame. It themes every screen and shows the router's stack of pages; the state
// behind it is the context property appState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "widgets"

Item {
    id: frame
    anchors.fill: parent

    Material.theme: Material.Light
    Material.primary: appState.seedColor
    Material.accent: appState.seedColor

    Rectangle {
        anchors.fill: parent
        color: frame.Material.background
        Behavior on color { ColorAnimation { duration: appState.themeAnimationDuration } }
    }

    StackView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
    }

    // Above every page: a bar stays while the pages change beneath it.
    MessageBarHost {
        messenger: appState.messenger
        dismissName: appState.accessibleNames.dismissMessage
    }

    DialogHost {
        dialogs: appState.dialogs
    }

    Connections {
        target: appState.router
        function onStackReplaced(page, properties) { pages.replace(null, page, properties, StackView.Immediate) }
        function onPagePushed(page, properties) { pages.push(page, properties) }
        function onPagePopped() { pages.pop() }
    }
}
