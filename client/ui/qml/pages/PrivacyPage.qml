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

        BackRow {
            objectName: "privacyBack"
            Layout.fillWidth: true
            title: article.title
            onClicked: article.goBack()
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
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: "#1F2937"
                }
            }
        }
    }
}
