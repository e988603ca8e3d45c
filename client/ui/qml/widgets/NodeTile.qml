// One node in the selection lists: its flag, its title in bold with the "Recommended" badge when it
// is marked, and its subtitle. The node selected now is highlighted.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

AbstractButton {
    id: tile
    property string title
    property string subtitle
    property string flag
    property string flagKind
    property url flagSource
    property bool recommended
    property bool highlighted

    implicitHeight: 60
    padding: 10
    hoverEnabled: true
    Accessible.name: title
    // Said after the name, line by line: the badge and the subtitle.
    Accessible.description: [recommended ? badgeText.text : "", subtitle].filter(line => line !== "").join("\n")
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) clicked()

    readonly property color fill: highlighted ? "#F3F4F6" : (hovered ? "#F9FAFB" : "white")

    background: Rectangle {
        radius: 12
        color: tile.highlighted || tile.hovered ? tile.fill : "transparent"
        border.color: tile.highlighted ? "#4F46E5" : "transparent"
        border.width: 1.5
    }

    contentItem: RowLayout {
        spacing: 12

        FlagSquare {
            objectName: "flag_" + tile.title
            kind: tile.flagKind
            source: tile.flagSource
            flag: tile.flag
            surroundColor: tile.fill
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                spacing: 6
                Label {
                    Layout.fillWidth: recommendedBadge.visible ? false : true
                    Layout.maximumWidth: tile.width - 140
                    text: tile.title
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 15
                    color: "#111827"
                    elide: Text.ElideRight
                }
                // The same English word in every language.
                Rectangle {
                    id: recommendedBadge
                    visible: tile.recommended
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: "#EEF2FF"
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: "\u2605 Recommended"
                        font.pixelSize: 10
                        font.bold: true
                        color: "#4F46E5"
                    }
                }
                Item { Layout.fillWidth: true; visible: recommendedBadge.visible }
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#6B7280"
                elide: Text.ElideRight
            }
        }
    }
}
