// The sign-in screen at "/login". Its state object holds the fields' texts and runs the sign-in;
// this page only lays out and binds. Enter in a field does not sign in: only the button does.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Halvane.Ui.Figures
import Halvane.Ui.State
import "../widgets"

Page {
    id: page
    property string location
    readonly property var strings: appState.strings

    LoginPageState { id: login }
    StackView.onRemoved: login.dispose()
    // The shapes move only while this page is what the window shows.
    PageOnScreen {
        id: onScreen
        window: page.Window.window
        stackIndex: page.StackView.index
        stackDepth: appState.router.depth
    }

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#F8FAFF" }
            GradientStop { position: 0.55; color: "#EEF2FF" }
            GradientStop { position: 1.0; color: "#F5F3FF" }
        }
        GridLines { anchors.fill: parent }
        FloatingShapes { anchors.fill: parent; shown: onScreen.shown }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(420, scroller.width - 40)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 20

            // The frosted panel: back row, branding, tagline and the form card. It rises a little
            // under the pointer.
            Rectangle {
                id: panel
                objectName: "signInPanel"
                Layout.fillWidth: true
                implicitHeight: panelContent.implicitHeight + 48
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.72)
                border.color: Qt.rgba(1, 1, 1, 0.9)
                transform: Translate { y: login.cardHovered ? -4 : 0; Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } } }

                HoverHandler { onHoveredChanged: login.cardHovered = hovered }

                Rectangle {
                    // A soft shadow that deepens as the panel rises.
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: login.cardHovered ? 10 : 6
                    anchors.bottomMargin: login.cardHovered ? -10 : -6
                    radius: parent.radius
                    color: Qt.rgba(0.31, 0.27, 0.9, login.cardHovered ? 0.10 : 0.06)
                    Behavior on anchors.topMargin { NumberAnimation { duration: 200 } }
                }

                ColumnLayout {
                    id: panelContent
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 14

                    AbstractButton {
                        id: backRow
                        objectName: "backRow"
                        Layout.fillWidth: true
                        text: page.strings.loginSectionTitle
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        hoverEnabled: true
                        onClicked: login.back()
                        contentItem: RowLayout {
                            spacing: 8
                            LineIcon { name: "back"; color: backRow.hovered ? "#4F46E5" : "#475569"; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
                            Label { text: backRow.text; color: backRow.hovered ? "#4F46E5" : "#475569"; font.pixelSize: 14; font.weight: Font.Medium }
                            Item { Layout.fillWidth: true }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }

                    // Branding: the logo and the product name in its display font, blue to violet.
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        spacing: 12
                        Image {
                            objectName: "brandLogo"
                            source: "../../assets/images/mwb-logo-transparent.png"
                            Layout.preferredWidth: 52
                            Layout.preferredHeight: 52
                            sourceSize: Qt.size(104, 104)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                        }
                        Item {
                            objectName: "brandName"
                            readonly property string text: appState.title
                            // Drawn as a shape: it says its text as a label does.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Layout.preferredWidth: nameMetrics.advanceWidth
                            Layout.preferredHeight: nameMetrics.height
                            TextMetrics {
                                id: nameMetrics
                                text: appState.title
                                font.family: appState.brandFontFamily
                                font.pixelSize: 32
                                font.weight: Font.Bold
                            }
                            Shape {
                                anchors.fill: parent
                                layer.enabled: true
                                layer.samples: 4
                                ShapePath {
                                    strokeColor: "transparent"
                                    fillGradient: LinearGradient {
                                        x1: 0; y1: 0
                                        x2: nameMetrics.advanceWidth; y2: nameMetrics.height
                                        GradientStop { position: 0; color: "#2563EB" }
                                        GradientStop { position: 1; color: "#7C3AED" }
                                    }
                                    PathText {
                                        text: nameMetrics.text
                                        font: nameMetrics.font
                                    }
                                }
                            }
                        }
                    }

                    Label {
                        objectName: "tagline"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: page.strings.tagline
                        color: "#64748B"
                        font.pixelSize: 13
                    }

                    // The form card.
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        implicitHeight: card.implicitHeight + 40
                        radius: 18
                        color: "white"
                        border.color: "#E2E8F0"

                        ColumnLayout {
                            id: card
                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: 14

                            Label {
                                objectName: "loginTitle"
                                text: page.strings.loginTitle
                                color: "#0F172A"
                                font.pixelSize: 20
                                font.weight: Font.DemiBold
                            }

                            InputField {
                                id: usernameField
                                objectName: "usernameField"
                                Layout.fillWidth: true
                                iconName: "person"
                                placeholderText: page.strings.username
                                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                onTextChanged: login.username = text
                                // The keyboard's action moves on; it never signs in.
                                Keys.onReturnPressed: passwordField.forceActiveFocus()
                                Keys.onEnterPressed: passwordField.forceActiveFocus()
                            }

                            InputField {
                                id: passwordField
                                objectName: "passwordField"
                                Layout.fillWidth: true
                                iconName: "lock"
                                placeholderText: page.strings.password
                                echoMode: login.passwordHidden ? TextInput.Password : TextInput.Normal
                                passwordCharacter: "\u2022"
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                                  | (login.passwordHidden ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)
                                rightPadding: 44
                                onTextChanged: login.password = text

                                AbstractButton {
                                    id: visibilityButton
                                    objectName: "passwordVisibilityButton"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 32
                                    height: 32
                                    focusPolicy: Qt.NoFocus
                                    Accessible.name: login.passwordHidden ? appState.accessibleNames.showPassword
                                                                          : appState.accessibleNames.hidePassword
                                    Accessible.onPressAction: clicked()
                                    onClicked: login.togglePasswordHidden()
                                    contentItem: LineIcon {
                                        name: login.passwordHidden ? "eyeOff" : "eye"
                                        color: visibilityButton.hovered ? "#4F46E5" : "#94A3B8"
                                    }
                                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                CheckBox {
                                    objectName: "rememberLoginBox"
                                    text: page.strings.rememberLoginState
                                    checked: login.rememberLogin
                                    onToggled: login.setRememberLogin(checked)
                                    // As a click: the mark flips, then the box reports it.
                                    Accessible.onPressAction: { toggle(); toggled() }
                                    Accessible.onToggleAction: { toggle(); toggled() }
                                    Layout.leftMargin: -8
                                    font.pixelSize: 13
                                }
                                Item { Layout.fillWidth: true }
                                TextLink {
                                    objectName: "forgotPasswordLink"
                                    text: page.strings.forgotPassword
                                    onClicked: login.openForgotPassword()
                                }
                            }

                            SignInButton {
                                objectName: "signInButton"
                                Layout.fillWidth: true
                                text: page.strings.signIn
                                busy: login.isLoading
                                enabled: !login.isLoading
                                onHoveredChanged: login.buttonHovered = hovered
                                sweepShown: login.buttonHovered
                                onClicked: login.signIn()
                            }
                        }
                    }
                }
            }

            // The footer, below the panel.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                spacing: 12
                Rectangle { Layout.fillWidth: true; height: 1; color: "#CBD5E1" }
                Label { objectName: "separatorLabel"; text: page.strings.other; color: "#94A3B8"; font.pixelSize: 12 }
                Rectangle { Layout.fillWidth: true; height: 1; color: "#CBD5E1" }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 28
                TextLink { objectName: "registerLink"; text: page.strings.registerNow; onClicked: login.openRegister() }
                TextLink { objectName: "helpLink"; text: page.strings.helpCenter; onClicked: login.openHelp() }
            }
        }
    }
}
