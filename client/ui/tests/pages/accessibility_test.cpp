// The six screens as a screen reader uses them, through Qt's accessibility interface in this
// process: every control of the table below is found by its accessible name in both languages and
// does through the "Press" action what a click does, and every text a screen shows is said by some
// node of the accessible tree. The screens are the real ones of app.so, on this test's context, the
// fake web API and a recording desktop, in a window on an X server of the test's own.

#include <gtest/gtest.h>

#include <functional>

#include "accessible_view.hpp"
#include "desktop_in_context.hpp"
#include "event_loop.hpp"
#include "fake_web_api.hpp"
#include "pages/privacy_page_state.hpp"
#include "router/app_router.hpp"
#include "shown_frame.hpp"
#include "test_context.hpp"

namespace halvane::ui {
namespace {

using testing::waitUntil;

enum class Screen {
    main,
    closeDialog,
    signIn,
    nodeSelection,
    nodeSearch,  // the node selection with a search text typed in
    nodeSelectionAll,
    settingsAccount,
    settingsGeneral,
    settingsAdvanced,
    settingsAbout,
    signOutDialog,
    article,
    messageBar,
};

// Each screen the name test opens, twelve of the thirteen: nodeSelection is left out, and its
// controls are checked instead on nodeSearch and nodeSelectionAll, which both open that screen
// first.
const std::vector<Screen> kScreens{Screen::main,           Screen::closeDialog,      Screen::signIn,
                                   Screen::nodeSearch,     Screen::nodeSelectionAll, Screen::settingsAccount,
                                   Screen::settingsGeneral, Screen::settingsAdvanced, Screen::settingsAbout,
                                   Screen::signOutDialog,  Screen::article,          Screen::messageBar};

// Gives the text a screen has in test names.
const char* nameOf(Screen screen) {
    static const char* const names[] = {"main",           "closeDialog",     "signIn",         "nodeSelection",
                                        "nodeSearch",     "nodeSelectionAll", "settingsAccount", "settingsGeneral",
                                        "settingsAdvanced", "settingsAbout", "signOutDialog",  "article",
                                        "messageBar"};
    // The enum's value is the index, so the names must stay in the enum's order, nodeSelection
    // included, or every later screen gets its neighbour's name.
    return names[static_cast<int>(screen)];
}

// Declared ahead because each Control's check takes the fixture, whose own members use Control's
// kinds.
class AccessibilityTest;

// A text field is found as one; a check box is a control that says it can be ticked.
enum class Kind { button, checkBox, field };

// One control: where it is, its accessible name in each language, its kind, and what a press on it
// must lead to, as a click does (none for a text field, and for a box whose press changes nothing).
struct Control {
    // The screen `open` goes to before the control is looked for.
    Screen screen;
    const char* english;
    const char* chinese;
    Kind kind;
    // Whether the press had its effect, asked again until it holds; a null one keeps the row out
    // of the press test, and the row is then only looked for by name.
    std::function<bool(AccessibilityTest&)> pressed;
};

// Saved in SetUp for every test; the main screen's subscription button is named after it, as its
// English and Chinese names in the table show.
const QString kSubscriptionEnd = QStringLiteral("2031-01-31 23:59:59");

class AccessibilityTest : public ::testing::Test {
public:
    // One fake web API for the whole suite; it must exist before any fixture is built, since the
    // `test` member reads its base URL as it is constructed.
    static void SetUpTestSuite() { web = new testing::FakeWebApi(); }
    static void TearDownTestSuite() {
        delete web;
        web = nullptr;
    }

    // Each test starts from a fresh web state and turns on Qt's accessibility before any screen is
    // shown.
    void SetUp() override {
        ASSERT_TRUE(web->started());
        web->reset();
        ASSERT_TRUE(testing::turnOnAccessibility()) << "Qt's accessibility did not turn on";
        // Start at login is kept under the test's own folder, which is where the startup box's
        // check looks for halvane.desktop.
        test.context().launchAtStartup.emplace(QStringLiteral("halvane"), QStringLiteral("/opt/halvane/halvane"),
                                               test.folder() + QStringLiteral("/autostart"));
        save("subscription_end_time", kSubscriptionEnd);
    }

    // Waits for the settings write to finish, so the frame reads the value when `open` starts it.
    void save(const char* key, const QString& value) {
        ASSERT_TRUE(QCoro::waitFor(test.settings().setString(QString::fromLatin1(key), value)));
    }

    // Starts the frame in `language` ("en" or "zh") and goes to `screen` as a user does.
    void open(Screen screen, const QString& language = QStringLiteral("en")) {
        // A saved token makes the user signed in, which the sign-out question needs.
        if (screen == Screen::signOutDialog) {
            save("token", QStringLiteral("tok-1"));
        }
        save("app_locale", language);
        // An empty text means the frame started; any other text is the error and is shown by the
        // failure.
        ASSERT_EQ(shown.start(), QString());
        // Only "zh" gives zh_CN; any other language gives en_US.
        const QString locale = language == QLatin1String("zh") ? QStringLiteral("zh_CN") : QStringLiteral("en_US");
        ASSERT_TRUE(waitUntil([&] { return shown.frame().localeName() == locale; }));
        // The main screen has asked for a newer client and built its note (which a signed-in
        // user's failed fetch of the subscription takes away again).
        ASSERT_TRUE(waitUntil([&] { return item("downloadButton") && (item("subscriptionNote") || screen == Screen::signOutDialog); }));
        // Every screen but the message bar is reached from the main screen with the clicks a user
        // makes, each waiting for an item the next screen builds before going on.
        switch (screen) {
            case Screen::main:
                break;
            case Screen::closeDialog:
                ASSERT_TRUE(shown.click(QStringLiteral("closeButton")));
                ASSERT_TRUE(waitUntil([&] { return item("appDialogButton2") != nullptr; }));
                break;
            case Screen::signIn:
                // The sign-in screen is reached by going to its route directly, not by a click.
                shown.frame().router()->go(QStringLiteral("/login"));
                ASSERT_TRUE(waitUntil([&] { return item("signInButton") != nullptr; }));
                break;
            case Screen::nodeSelection:
            case Screen::nodeSearch:
            case Screen::nodeSelectionAll:
                ASSERT_TRUE(shown.click(QStringLiteral("moreButton")));
                ASSERT_TRUE(waitUntil([&] { return item("nodeList") != nullptr; }));
                if (screen == Screen::nodeSearch) {
                    // Typing one letter makes the clear button appear, which is what marks the
                    // search screen as ready.
                    ASSERT_TRUE(shown.type(QStringLiteral("nodeSearchField"), QStringLiteral("a")));
                    ASSERT_TRUE(waitUntil([&] { return item("nodeSearchClear") != nullptr; }));
                }
                if (screen == Screen::nodeSelectionAll) {
                    // The tab's object name is made from the "All" tab's text in the frame's
                    // current strings, so the same step works in either language.
                    ASSERT_TRUE(shown.click(QStringLiteral("nodeTab_") + shown.frame().strings()
                                                                              .value(QStringLiteral("nodeSelectionTabAll"))
                                                                              .toString()));
                    // Japan's flag shows only once the All list is in view.
                    ASSERT_TRUE(waitUntil([&] { return item("flag_Japan") != nullptr; }));
                }
                break;
            case Screen::settingsAccount:
            case Screen::settingsGeneral:
            case Screen::settingsAdvanced:
            case Screen::settingsAbout:
            case Screen::signOutDialog:
            case Screen::article: {
                ASSERT_TRUE(shown.click(QStringLiteral("settingsButton")));
                ASSERT_TRUE(waitUntil([&] { return item("accountCard") != nullptr; }));
                // Picks the settings tab: General 1, Advanced 2, About and the article 3, and 0
                // for Account and the sign-out question. For example, the article opens
                // settingsTab3, waits for aboutCard, then opens the privacy policy row.
                const int tab = screen == Screen::settingsGeneral    ? 1
                                : screen == Screen::settingsAdvanced ? 2
                                : screen == Screen::settingsAbout || screen == Screen::article ? 3
                                                                                                : 0;
                ASSERT_TRUE(shown.click(QStringLiteral("settingsTab%1").arg(tab)));
                // Indexed by the same tab number, so the card order must match the tab order.
                const char* cards[] = {"accountCard", "generalCard", "advancedCard", "aboutCard"};
                ASSERT_TRUE(waitUntil([&] { return item(cards[tab]) != nullptr; }));
                if (screen == Screen::signOutDialog) {
                    // The sign button is clicked only once its flat property reads false.
                    ASSERT_TRUE(waitUntil([&] { return itemSays("signButton", "flat", false); }));
                    ASSERT_TRUE(shown.click(QStringLiteral("signButton")));
                    ASSERT_TRUE(waitUntil([&] { return item("appDialogButton1") != nullptr; }));
                }
                if (screen == Screen::article) {
                    ASSERT_TRUE(shown.click(QStringLiteral("privacyPolicyRow")));
                    ASSERT_TRUE(waitUntil([&] { return item("privacyBody") != nullptr; }));
                }
                break;
            }
            case Screen::messageBar:
                // Shown straight through the messenger, over the main screen; its action only
                // counts runs, which the Retry and Dismiss rows read back.
                shown.frame().messenger().showBar(MessageBar::withAction(
                    QStringLiteral("Disconnect"), shown.frame().localizations().retry(), [this] { ++actionsRun; }));
                ASSERT_TRUE(waitUntil([&] { return item("messageBarAction") != nullptr; }));
                break;
        }
        // The accessible tree is read only after the pages have settled, so no screen on its way
        // in or out is still in it.
        ASSERT_TRUE(shown.waitUntilPagesSettle());
    }

    // Null when no item of that object name is shown.
    QQuickItem* item(const char* objectName) const { return shown.findItem(QString::fromLatin1(objectName)); }
    // False when the item is missing as well as when its property differs.
    bool itemSays(const char* objectName, const char* property, const QVariant& value) const {
        QQuickItem* found = item(objectName);
        return found && found->property(property) == value;
    }
    // The launched URL must be the fake API's base URL followed by `path` exactly.
    bool launched(const QString& path) const {
        return testing::launchedUrls(desktop).contains(web->baseUrl() + path);
    }
    // Matched against the recorded desktop calls by their full text, such as "minimizeWindow()".
    bool called(const char* call) const { return desktop.calls.contains(QString::fromLatin1(call)); }
    // The router's stack depth: the table takes 1 as the main screen, 2 as settings and 3 as an
    // article.
    int depth() { return shown.frame().router()->depth(); }

    static inline testing::FakeWebApi* web = nullptr;
    testing::TestContext test{web->baseUrl()};
    testing::RecordingDesktop& desktop = testing::installDesktop(test);
    // Built after `test` and `desktop`, and `view` after it, since each uses the one before; the
    // member order must stay as it is.
    testing::ShownFrame shown{QStringLiteral(HALVANE_APP_SO), test};
    testing::AccessibleView view{shown.window};
    // Counts runs of the message bar's action, so a double run shows as 2.
    int actionsRun = 0;
};

using Test = AccessibilityTest;
// Short names so the table's rows fit on a line.
constexpr Kind button = Kind::button;
constexpr Kind checkBox = Kind::checkBox;
constexpr Kind field = Kind::field;

// An article counts as shown when it is third on the stack and its title item reads `title`.
bool articleShown(Test& t, const char* title) {
    return t.depth() == 3 && t.shown.shownText(QStringLiteral("privacyTitle")) == QLatin1String(title);
}

// Built once on first use; its order sets the indexes in the press test's names, so adding a row
// renames the rows after it.
const std::vector<Control>& controls() {
    static const std::vector<Control> table{
        // The main screen.
        {Screen::main, "Preferences", "偏好设置", button, [](Test& t) { return t.item("settingsTitle") != nullptr; }},
        {Screen::main, "Connect", "连接", button,
         [](Test& t) { return t.shown.frame().router()->location() == QLatin1String("/login"); }},
        {Screen::main, "Selected Location", "已选节点", button, [](Test& t) { return t.item("nodeList") != nullptr; }},
        {Screen::main, "Select a location", "选择节点", button, [](Test& t) { return t.item("nodeList") != nullptr; }},
        {Screen::main, "Subscribed until 2031-01-31 23:59:59", "订阅到 2031-01-31 23:59:59", button,
         [](Test& t) { return t.launched(QStringLiteral("/price.html")); }},
        {Screen::main, "Download Now", "立即下载", button,
         [](Test& t) { return testing::launchedUrls(t.desktop).value(0).contains(QLatin1String("downloads.example.net")); }},
        {Screen::main, "Close", "关闭", button, [](Test& t) { return t.shown.frame().dialogs().shown(); }},
        {Screen::main, "Minimize", "最小化", button, [](Test& t) { return t.called("minimizeWindow()"); }},
        // The close dialog above it.
        {Screen::closeDialog, "Minimize", "最小化", button, [](Test& t) { return t.called("minimizeWindow()"); }},
        // Its "Close" tells the local service first, on the machine's own loopback port: the press is
        // shown by its two neighbours, built from the same button.
        {Screen::closeDialog, "Close", "关闭", button, nullptr},
        {Screen::closeDialog, "Cancel", "取消", button,
         [](Test& t) { return !t.shown.frame().dialogs().shown() && t.desktop.calls.isEmpty(); }},
        // The sign-in screen.
        {Screen::signIn, "Back", "返回", button, [](Test& t) { return t.item("statusText") != nullptr; }},
        {Screen::signIn, "Email", "邮箱", field, nullptr},
        {Screen::signIn, "Password", "密码", field, nullptr},
        {Screen::signIn, "Show password", "显示密码", button,
         [](Test& t) { return t.item("passwordField")->property("echoMode").toInt() == 0; }},
        {Screen::signIn, "Remember login state", "记住登录状态", checkBox,
         [](Test& t) { return t.itemSays("rememberLoginBox", "checked", true); }},
        {Screen::signIn, "Forgot Password?", "忘记密码?", button,
         [](Test& t) { return t.launched(QStringLiteral("/user/login/findPassword.html")); }},
        {Screen::signIn, "Sign In", "登录账户", button,
         [](Test& t) { return t.shown.shownText(QStringLiteral("messageBarText")) == QLatin1String("Please enter email"); }},
        {Screen::signIn, "Register", "现在注册", button,
         [](Test& t) { return t.launched(QStringLiteral("/user/register/index.html")); }},
        {Screen::signIn, "Help", "帮助中心", button, [](Test& t) { return t.launched(QStringLiteral("/faq.html")); }},
        // The node selection screen.
        {Screen::nodeSelection, "Back", "返回", button, [](Test& t) { return t.depth() == 1; }},
        {Screen::nodeSearch, "Search for country or city", "搜索国家或城市", field, nullptr},
        {Screen::nodeSearch, "Clear search", "清除搜索", button,
         [](Test& t) { return t.itemSays("nodeSearchField", "text", QString()); }},
        {Screen::nodeSelection, "All", "全部", button, [](Test& t) { return t.item("flag_Japan") != nullptr; }},
        {Screen::nodeSelection, "Recent", "最近", button,
         [](Test& t) { return t.itemSays("nodeTab_Recent", "isChosen", true); }},
        {Screen::nodeSelectionAll, "Recommended", "推荐", button,
         [](Test& t) { return t.item("nodeList") && !t.item("flag_Japan"); }},
        {Screen::nodeSelectionAll, "Japan", "Japan", button,
         [](Test& t) { return t.depth() == 1 && t.shown.shownText(QStringLiteral("selectedNodeTitle")) == QLatin1String("Japan"); }},
        // The settings screen, tab by tab.
        {Screen::settingsAccount, "Back", "返回", button, [](Test& t) { return t.depth() == 1; }},
        {Screen::settingsGeneral, "Account", "账号", button, [](Test& t) { return t.item("accountCard") != nullptr; }},
        {Screen::settingsAccount, "General", "通用", button, [](Test& t) { return t.item("generalCard") != nullptr; }},
        {Screen::settingsAccount, "Advanced", "高级", button, [](Test& t) { return t.item("advancedCard") != nullptr; }},
        {Screen::settingsAccount, "About", "关于", button, [](Test& t) { return t.item("aboutCard") != nullptr; }},
        {Screen::settingsAccount, "Sign In", "登录账户", button,
         [](Test& t) { return t.shown.frame().router()->location() == QLatin1String("/login"); }},
        {Screen::settingsAccount, "FAQ", "常见问题", button, [](Test& t) { return t.launched(QStringLiteral("/faq.html")); }},
        {Screen::settingsAccount, "My Account", "我的账号", button,
         [](Test& t) { return t.launched(QStringLiteral("/user/login/index.html")); }},
        {Screen::settingsAccount, "Get 30 Days Free", "领取30天免费", button,
         [](Test& t) { return t.desktop.clipboard.endsWith(QLatin1String("invite_code=")); }},
        {Screen::settingsGeneral, "English", "英语", checkBox, nullptr},
        {Screen::settingsGeneral, "中文", "中文", checkBox,
         [](Test& t) { return t.shown.frame().localeName() == QLatin1String("zh_CN"); }},
        {Screen::settingsGeneral, "Launch Halvane on startup", "开机启动 Halvane", checkBox,
         [](Test& t) { return QFile::exists(t.test.folder() + QStringLiteral("/autostart/halvane.desktop")); }},
        {Screen::settingsGeneral, "Connect to last used location when Halvane is launched", "启动后连接到上次使用的节点",
         checkBox, [](Test& t) { return t.itemSays("connectOnLaunchRowBox", "checked", true); }},
        {Screen::settingsGeneral, "Stop all internet traffic if Halvane disconnects unexpectedly",
         "Halvane 异常断开时阻止所有网络流量", checkBox,
         [](Test& t) { return t.itemSays("networkLockRowBox", "checked", false); }},
        {Screen::settingsGeneral, "Allow access to devices on the local network (such as printers or file servers)",
         "允许访问本地网络设备（如打印机或文件服务器）", checkBox,
         [](Test& t) { return t.itemSays("allowLanRowBox", "checked", false); }},
        {Screen::settingsAdvanced,
         "Share crash reports, speed tests, and whether Halvane connection attempts succeeded. These reports never "
         "contain personally identifiable information.",
         "分享崩溃报告、测速和连接成功与否。这些报告不会包含可识别个人的信息。", checkBox,
         [](Test& t) { return t.itemSays("shareDiagnosticsRowBox", "checked", false); }},
        {Screen::settingsAdvanced, "Prevent IPv6 address detection while connected", "连接时阻止 IPv6 地址暴露", checkBox,
         [](Test& t) { return t.itemSays("ipv6RowBox", "checked", false); }},
        // Built disabled: a press changes nothing, as a click does.
        {Screen::settingsAdvanced, "Only use Halvane DNS servers while connected", "连接时仅使用 Halvane DNS 服务器",
         checkBox, [](Test& t) { return t.itemSays("dnsRowBox", "checked", true); }},
        {Screen::settingsAbout, "Privacy Policy", "隐私政策", button,
         [](Test& t) { return articleShown(t, "Privacy Policy"); }},
        {Screen::settingsAbout, "Service Agreement", "服务协议", button,
         [](Test& t) { return articleShown(t, "Service Agreement"); }},
        {Screen::settingsAbout, "Open Source Components", "开源组件", button,
         [](Test& t) { return articleShown(t, "Open Source Components"); }},
        // The sign-out question.
        {Screen::signOutDialog, "Cancel", "取消", button,
         [](Test& t) { return !t.shown.frame().dialogs().shown() && t.depth() == 2; }},
        {Screen::signOutDialog, "Sign Out", "退出", button,
         [](Test& t) {
             // Signed out means back on the main screen with no token read back from the settings.
             return t.depth() == 1 && !QCoro::waitFor(t.test.settings().getString(QStringLiteral("token"))).value();
         }},
        // The article page.
        {Screen::article, "Back", "返回", button, [](Test& t) { return t.depth() == 2 && t.item("aboutCard"); }},
        // A message bar with an action, above every screen.
        {Screen::messageBar, "Retry", "重试", button, [](Test& t) { return t.actionsRun == 1; }},
        {Screen::messageBar, "Dismiss message", "关闭消息", button,
         [](Test& t) { return t.item("messageBar") == nullptr && t.actionsRun == 0; }},
    };
    // The same table serves both tests: the press test uses its checks, the name test its names
    // and kinds.
    return table;
}

// Keeps only the rows with a check; the text fields, the close dialog's Close and the English box
// are left out.
std::vector<Control> pressable() {
    std::vector<Control> rows;
    std::copy_if(controls().begin(), controls().end(), std::back_inserter(rows), [](const Control& c) { return c.pressed; });
    return rows;
}

// One test per pressable row, each on a fresh fixture and a freshly started frame.
class PressTest : public AccessibilityTest, public ::testing::WithParamInterface<Control> {};

// Opens the row's screen in English, finds the control by its English name, checks its kind,
// presses it through the accessible "Press" action, then waits for the effect and checks that it
// is still there.
TEST_P(PressTest, DoesWhatAClickDoes) {
    const Control& control = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(control.screen));
    // Only buttons and boxes reach this lookup, since every field row has no check.
    QAccessibleInterface* node = view.findControl(QString::fromUtf8(control.english));
    ASSERT_NE(node, nullptr) << "shown: " << view.describe().toStdString();
    // A box must say it can be ticked and a button must not.
    EXPECT_EQ(node->state().checkable, control.kind == Kind::checkBox);
    ASSERT_TRUE(testing::press(node));
    // Polled, since most effects arrive after further events.
    EXPECT_TRUE(waitUntil([&] { return control.pressed(*this); }));
    // The effect stays (a bar's action counts that it ran once); a fixed time, since it shows that
    // nothing undoes it.
    testing::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(control.pressed(*this));
}

// The screen's name and the row's index among the pressable rows: Preferences is "main_0", and the
// close dialog's Cancel is "closeDialog_9", as its Close is left out.
std::string controlName(const ::testing::TestParamInfo<Control>& info) {
    std::string name = std::string(nameOf(info.param.screen)) + "_" + std::to_string(info.index);
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryControl, PressTest, ::testing::ValuesIn(pressable()), controlName);

// Each case is a screen and a language code, "en" or "zh".
class ScreenTest : public AccessibilityTest, public ::testing::WithParamInterface<std::tuple<Screen, const char*>> {};

// Opens a screen in one language, looks for each of its controls by that language's name, and then
// checks that no shown text is left unsaid.
TEST_P(ScreenTest, NamesEveryControlAndSaysEveryText) {
    const auto [screen, language] = GetParam();
    const bool chinese = std::string_view(language) == "zh";
    ASSERT_NO_FATAL_FAILURE(open(screen, QString::fromLatin1(language)));
    for (const Control& control : controls()) {
        // The node selection's own controls are looked for on both screens that open it.
        const bool here = control.screen == screen ||
                          (screen == Screen::nodeSearch && control.screen == Screen::nodeSelection) ||
                          (screen == Screen::nodeSelectionAll && control.screen == Screen::nodeSelection);
        if (here) {
            const QString name = QString::fromUtf8(chinese ? control.chinese : control.english);
            // Text fields are looked for as fields, all other controls as controls.
            QAccessibleInterface* node = control.kind == Kind::field ? view.findField(name) : view.findControl(name);
            // A missing control is recorded and the loop goes on, so one run names every missing
            // control with the tree it saw.
            if (!node) {
                ADD_FAILURE() << name.toStdString() << " not found; shown: " << view.describe().toStdString();
                continue;
            }
            // The kind is checked in each language as well.
            EXPECT_EQ(node->state().checkable, control.kind == Kind::checkBox) << name.toStdString();
        }
    }
    // An empty list means every text the screen shows is said by some node.
    EXPECT_EQ(view.unspokenTexts(), QStringList());
    if (screen == Screen::signIn) {
        // The product name is drawn as a shape, not as a text.
        EXPECT_TRUE(view.spokenTexts().contains(shown.frame().title()));
    }
}

// Twelve screens in two languages give 24 cases, named like "main_en" and "signIn_zh".
INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenTest,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Values("en", "zh")),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace halvane::ui
