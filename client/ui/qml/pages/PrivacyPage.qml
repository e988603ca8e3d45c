// A web article (privacy policy, service agreement, open-source components) pushed by its id. The
// state object loads it; the body is shown as plain rich text, which runs no scripts, and a tap on
// a link opens nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halvane.Ui.State
import "../widgets"

Page {
    id: page
    property string pageId

    background: Rectangle { color: "#F3F4F6" }

    PrivacyPageState {
        id: article
        pageId: page.pageId
    }
    StackView.onRemoved: article.dispose()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // Only the arrow (with the gap after it) goes back; the title is a plain text.
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            AbstractButton {
                id: back
                objectName: "privacyBack"
                implicitWidth: 30
                implicitHeight: 40
                hoverEnabled: true
                Accessible.name: appState.strings.loginSectionTitle
                Accessible.onPressAction: clicked()
                onClicked: article.goBack()
                background: Rectangle {
                    radius: 8
                    color: back.hovered ? "#F3F4F6" : "transparent"
                }
                contentItem: Item {
                    BackArrow { anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Label {
                objectName: "privacyTitle"
                Layout.fillWidth: true
                text: article.title
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                color: "#111827"
                elide: Text.ElideRight
            }
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            Rectangle {
                width: scroller.availableWidth
                height: Math.max(body.implicitHeight, 120) + 40
                radius: 16
                color: "white"

                BusyIndicator {
                    objectName: "privacySpinner"
                    anchors.centerIn: parent
                    running: article.isLoading
                    visible: running
                }

                Label {
                    objectName: "privacyError"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    visible: !article.isLoading && article.failed
                    text: "Error:\n" + article.errorText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#B91C1C"
                }

                Text {
                    id: body
                    objectName: "privacyBody"
                    x: 20
                    y: 20
                    width: parent.width - 40
                    visible: !article.isLoading && !article.failed
                    text: article.bodyHtml
                    textFormat: Text.RichText
                    // The text property holds markup; a screen reader gets the words.
                    Accessible.name: article.bodyText
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: "#1F2937"
                }
            }
        }
    }
}
