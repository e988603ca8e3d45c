// Three equal tabs on a grey track; the chosen one is drawn on a darker grey with dark text, and the
// change of look is animated.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: switcher
    property var labels: []
    property string chosen
    signal tabClicked(string label)

    implicitHeight: 40
    radius: 12
    color: "#F3F4F6"

    RowLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4

        Repeater {
            model: switcher.labels
            delegate: AbstractButton {
                id: tab
                required property string modelData
                readonly property bool isChosen: modelData === switcher.chosen

                objectName: "nodeTab_" + modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                text: modelData
                Accessible.name: modelData
                Accessible.role: Accessible.PageTab
                Accessible.onPressAction: if (enabled) clicked()
                onClicked: switcher.tabClicked(modelData)

                background: Rectangle {
                    radius: 9
                    color: tab.isChosen ? "#E2E5EA" : "transparent"
                    Behavior on color { ColorAnimation { duration: 180 } }
                }
                contentItem: Label {
                    text: tab.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    font.bold: tab.isChosen
                    color: tab.isChosen ? "#111827" : "#6B7280"
                    Behavior on color { ColorAnimation { duration: 180 } }
                }
            }
        }
    }
}
