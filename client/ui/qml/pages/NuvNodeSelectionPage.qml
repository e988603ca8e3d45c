// The node selection screen, pushed over the main screen: the back row, the search box, the three
// tabs and the chosen tab's nodes. Its state object loads and merges the nodes, filters and groups
// them, and closes the page with the clicked node.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvane.Ui.State
import "../widgets"

Page {
    id: page
    property var recommendedNodes
    property var recentNodes
    property var selectedNode

    background: Rectangle { color: "#F3F4F6" }

    NuvNodeSelectionPageState {
        id: selection
        recommendedNodes: page.recommendedNodes
        recentNodes: page.recentNodes
        selectedNode: page.selectedNode
    }
    StackView.onRemoved: selection.dispose()

    Rectangle {
        id: card
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        width: Math.min(460, page.width - 32)
        radius: 18
        color: "white"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            BackRow {
                objectName: "nodeSelectionBack"
                Layout.fillWidth: true
                title: appState.strings.nodeSelectionTitle
                backName: appState.strings.loginSectionTitle
                onClicked: selection.goBack()
            }

            NodeSearchField {
                Layout.fillWidth: true
                text: selection.searchQuery
                hint: appState.strings.nodeSelectionSearchHint
                clearName: appState.accessibleNames.clearSearch
                onEdited: text => selection.searchQuery = text
            }

            NodeTabSwitcher {
                Layout.fillWidth: true
                labels: selection.tabLabels
                chosen: selection.chosenTabLabel
                onTabClicked: label => selection.chooseTab(label)
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    objectName: "nodeSelectionSpinner"
                    anchors.centerIn: parent
                    running: selection.isLoading
                    visible: running
                }

                ListView {
                    id: list
                    objectName: "nodeList"
                    anchors.fill: parent
                    visible: !selection.isLoading
                    clip: true
                    model: selection.nodes
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    delegate: Column {
                        id: row
                        required property int index
                        required property string title
                        required property string subtitle
                        required property string flag
                        required property string flagKind
                        required property url flagSource
                        required property bool recommended
                        required property bool highlighted
                        required property int topGap
                        required property int bottomGap
                        required property bool separatorBelow

                        width: ListView.view.width
                        topPadding: topGap
                        bottomPadding: bottomGap

                        NodeTile {
                            width: row.width
                            title: row.title
                            subtitle: row.subtitle
                            flag: row.flag
                            flagKind: row.flagKind
                            flagSource: row.flagSource
                            recommended: row.recommended
                            highlighted: row.highlighted
                            onClicked: selection._handleSelect(row.index)
                        }
                        Rectangle {
                            visible: row.separatorBelow
                            x: 56
                            width: row.width - 66
                            height: 1
                            color: "#EEF0F3"
                        }
                    }
                }
            }
        }
    }
}
