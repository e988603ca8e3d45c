// The settings screen, pushed on top of the main screen: a header that leads back, the tab bar and
// the card of the chosen tab. Its state object holds the marks and does what the rows ask.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Halvane.Ui.State
import "settings"
import "../widgets"

Page {
    id: page
    readonly property var strings: appState.strings

    background: Rectangle { color: "#F3F4F6" }

    NuvSettingsPageState {
        id: settings
        screen: page
    }
    StackView.onRemoved: settings.dispose()

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 12

        // Header: the arrow, the gap and the title are one control that leads back.
        RowLayout {
            Layout.leftMargin: 12
            Layout.rightMargin: 16
            AbstractButton {
                id: header
                objectName: "settingsBack"
                hoverEnabled: true
                Accessible.name: page.strings.loginSectionTitle
                Accessible.description: page.strings.settingsPageTitle
                Accessible.onPressAction: clicked()
                onClicked: settings.leave()
                background: null
                contentItem: RowLayout {
                    spacing: 4
                    // The arrow as the style's tool button draws it: a 48-pixel square, 6 pixels of
                    // padding, a round shade under the pointer.
                    Item {
                        implicitWidth: 48
                        implicitHeight: 48
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: header.hovered ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
                        }
                        SettingsIcon { anchors.fill: parent; anchors.margins: 6; kind: "back"; color: "#111827" }
                    }
                    Label {
                        objectName: "settingsTitle"
                        text: page.strings.settingsPageTitle
                        font.pixelSize: 22
                        font.bold: true
                        color: "#111827"
                    }
                }
            }
            Item { Layout.fillWidth: true }
        }

        SettingsTabs {
            objectName: "settingsTabs"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            selectedTab: settings.selectedTab
            strings: page.strings
            onTabChosen: (tab) => settings.selectTab(tab)
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            Loader {
                width: scroller.availableWidth
                sourceComponent: [accountTab, generalTab, advancedTab, aboutTab][settings.selectedTab]
            }
        }
    }

    Component {
        id: accountTab
        Item {
            implicitHeight: accountCard.implicitHeight + 32
            SettingsCard {
                id: accountCard
                objectName: "accountCard"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }

                SectionHeader { text: page.strings.settingsSubscriptionTitle }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    // A circle of radius 20 on white: the picture, with a white frame that
                    // rounds its corners off. A picture that does not load leaves white.
                    Item {
                        implicitWidth: 40
                        implicitHeight: 40
                        Image {
                            objectName: "avatarImage"
                            anchors.fill: parent
                            source: settings.avatarSource
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Shape {
                            anchors.fill: parent
                            ShapePath {
                                strokeWidth: -1
                                fillColor: "white"
                                fillRule: ShapePath.OddEvenFill
                                PathSvg { path: "M0 0H40V40H0ZM40 20A20 20 0 1 0 0 20A20 20 0 1 0 40 20Z" }
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: "transparent"
                            border.color: "#E5E7EB"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "accountName"
                            Layout.fillWidth: true
                            text: settings.displayName
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            font.bold: true
                            color: "#111827"
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "subscriptionLine"
                            Layout.fillWidth: true
                            text: settings.subscriptionLine
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: "#6B7280"
                            elide: Text.ElideRight
                        }
                    }
                    FilledButton {
                        objectName: "signButton"
                        text: settings.signButtonText
                        flat: !settings.loggedIn
                        highlighted: !settings.loggedIn
                        onClicked: settings.onSignButtonPressed()
                    }
                }

                SectionDivider {}

                InfoRow {
                    objectName: "faqRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsFaq
                    onClicked: settings.openFaq()
                }
                InfoRow {
                    objectName: "myAccountRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsMyAccount
                    onClicked: settings.openMyAccount()
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: invitation.implicitHeight + 32
                    radius: 10
                    color: "#EEF2FF"
                    ColumnLayout {
                        id: invitation
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        Label {
                            objectName: "promoText"
                            Layout.fillWidth: true
                            text: page.strings.settingsPromoText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            lineHeight: 1.2
                            color: "#3730A3"
                        }
                        FilledButton {
                            objectName: "promoButton"
                            Layout.alignment: Qt.AlignLeft
                            text: page.strings.settingsPromoCta
                            highlighted: true
                            onClicked: settings.copyInvitation()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: generalTab
        Item {
            implicitHeight: generalCard.implicitHeight + 32
            SettingsCard {
                id: generalCard
                objectName: "generalCard"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }

                SectionHeader { text: page.strings.settingsLanguageSection }
                SettingRow {
                    objectName: "englishRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsEnglish
                    value: !settings.chinese
                    onToggled: (mark) => settings.setLanguageRow("en_US", mark)
                }
                SettingRow {
                    objectName: "chineseRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsChinese
                    value: settings.chinese
                    onToggled: (mark) => settings.setLanguageRow("zh_CN", mark)
                }

                SectionDivider {}
                SectionHeader { text: page.strings.settingsStartupSection }
                SettingRow {
                    objectName: "launchOnStartupRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsLaunchOnStartup
                    value: settings.launchOnStartup
                    onToggled: (mark) => settings._toggleLaunchOnStartup(mark)
                }
                SettingRow {
                    objectName: "connectOnLaunchRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsConnectOnLaunch
                    value: settings.connectOnLaunch
                    onToggled: (mark) => settings.setConnectOnLaunch(mark)
                }

                SectionDivider {}
                SectionHeader { text: page.strings.settingsNetworkLockSection }
                SettingRow {
                    objectName: "networkLockRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsNetworkLockDescription
                    value: settings.networkLock
                    onToggled: (mark) => settings.networkLock = mark
                }
                SettingRow {
                    objectName: "allowLanRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsAllowLan
                    value: settings.allowLan
                    onToggled: (mark) => settings.allowLan = mark
                }
            }
        }
    }

    Component {
        id: advancedTab
        Item {
            implicitHeight: advancedCard.implicitHeight + 32
            SettingsCard {
                id: advancedCard
                objectName: "advancedCard"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }

                SectionHeader { text: page.strings.settingsAdvancedHelpSection }
                SettingRow {
                    objectName: "shareDiagnosticsRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsShareDiagnostics
                    value: settings.shareDiagnostics
                    onToggled: (mark) => settings.shareDiagnostics = mark
                }

                SectionDivider {}
                SectionHeader { text: page.strings.settingsIpv6Section }
                SettingRow {
                    objectName: "ipv6Row"
                    Layout.fillWidth: true
                    label: page.strings.settingsIpv6Description
                    value: settings.ipv6LeakProtection
                    onToggled: (mark) => settings.ipv6LeakProtection = mark
                }

                SectionDivider {}
                SectionHeader { text: page.strings.settingsDnsSection }
                SettingRow {
                    objectName: "dnsRow"
                    Layout.fillWidth: true
                    label: page.strings.settingsUseNuvDns
                    value: settings.ownDnsOnly
                    enabledRow: false
                }
            }
        }
    }

    Component {
        id: aboutTab
        Item {
            implicitHeight: aboutCard.implicitHeight + 32
            SettingsCard {
                id: aboutCard
                objectName: "aboutCard"
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }

                SectionHeader { text: page.strings.settingsTabAbout }
                InfoRow {
                    objectName: "versionRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsCurrentVersion
                    value: settings.versionText
                    showChevron: false
                    hoverEnabled: false
                }

                SectionDivider {}
                SectionHeader { text: page.strings.settingsOtherSection }
                InfoRow {
                    objectName: "privacyPolicyRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsPrivacyPolicy
                    onClicked: settings.openArticle("11")
                }
                InfoRow {
                    objectName: "serviceAgreementRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsServiceAgreement
                    onClicked: settings.openArticle("10")
                }
                InfoRow {
                    objectName: "openSourceRow"
                    Layout.fillWidth: true
                    text: page.strings.settingsOpenSourceComponents
                    onClicked: settings.openArticle("12")
                }
            }
        }
    }
}
