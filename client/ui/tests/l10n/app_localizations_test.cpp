/*
 * Checks the English and Chinese texts that AppLocalizations returns. A table pairs a pointer to
 * each getter with both expected texts, and one test calls every getter on an en_US and a zh_CN
 * instance. Further tests cover which locales choose Chinese, and rules that both tables keep: the
 * prefix endings, the single line break and the texts that are the same in both languages. The
 * last test covers what the delegate reports and loads.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations.hpp"
#include "qt_printing.hpp"

namespace halvane::ui {
namespace {

// Each row pairs a getter, called through the pointer as (table.*getter)(), with its English and
// Chinese text as UTF-8 literals.
struct Text {
    QString (AppLocalizations::*getter)() const;
    const char* english;
    const char* chinese;
};

// Every key with its two texts, exactly as the screens must show them.
const Text kTexts[] = {
    {&AppLocalizations::helpCenter, "Help", "帮助中心"},
    {&AppLocalizations::registerNow, "Register", "现在注册"},
    {&AppLocalizations::other, "Other", "其它"},
    {&AppLocalizations::signIn, "Sign In", "登录账户"},
    {&AppLocalizations::networkErrorPrefix, "Network error: ", "网络错误: "},
    {&AppLocalizations::loginFailedPrefix, "Sign in failed: ", "登录失败: "},
    {&AppLocalizations::pleaseEnterPassword, "Please enter password", "请输入密码"},
    {&AppLocalizations::pleaseEnterUsername, "Please enter email", "请输入邮箱"},
    {&AppLocalizations::forgotPassword, "Forgot Password?", "忘记密码?"},
    {&AppLocalizations::rememberLoginState, "Remember login state", "记住登录状态"},
    {&AppLocalizations::password, "Password", "密码"},
    {&AppLocalizations::username, "Email", "邮箱"},
    {&AppLocalizations::loginTitle, "Sign in to your account", "登录您的账户"},
    {&AppLocalizations::tagline, "Smart secure connection · Fast network experience", "智能安全连接 · 极速网络体验"},
    {&AppLocalizations::loginSectionTitle, "Back", "返回"},
    {&AppLocalizations::selectedLocation, "Selected Location", "已选节点"},
    {&AppLocalizations::connected, "Connected", "已连接"},
    {&AppLocalizations::connecting, "Connecting...", "连接中..."},
    {&AppLocalizations::notConnected, "Not Connected", "未连接"},
    {&AppLocalizations::retry, "Retry", "重试"},
    {&AppLocalizations::disconnect, "Disconnect", "断开"},
    {&AppLocalizations::connect, "Connect", "连接"},
    {&AppLocalizations::connectingButton, "Connecting", "连接中"},
    {&AppLocalizations::cancel, "Cancel", "取消"},
    {&AppLocalizations::closeApp, "Close", "关闭"},
    {&AppLocalizations::minimize, "Minimize", "最小化"},
    {&AppLocalizations::windowCloseOrMinimize, "Close the app or minimize the window?", "关闭应用还是最小化窗口？"},
    {&AppLocalizations::windowTitle, "Window", "窗口"},
    {&AppLocalizations::downloadNow, "Download Now", "立即下载"},
    {&AppLocalizations::updateAvailable, "Update available!", "有可用更新！"},
    {&AppLocalizations::nodeSelectionTitle, "Select a location", "选择节点"},
    {&AppLocalizations::nodeSelectionTabRecent, "Recent", "最近"},
    {&AppLocalizations::nodeSelectionTabAll, "All", "全部"},
    {&AppLocalizations::nodeSelectionTabRecommended, "Recommended", "推荐"},
    {&AppLocalizations::nodeSelectionSearchHint, "Search for country or city", "搜索国家或城市"},
    {&AppLocalizations::settingsPageTitle, "Preferences", "偏好设置"},
    {&AppLocalizations::settingsOpenSourceComponents, "Open Source Components", "开源组件"},
    {&AppLocalizations::settingsServiceAgreement, "Service Agreement", "服务协议"},
    {&AppLocalizations::settingsPrivacyPolicy, "Privacy Policy", "隐私政策"},
    {&AppLocalizations::settingsOtherSection, "Other", "其他"},
    {&AppLocalizations::settingsCurrentVersion, "Current version", "当前版本"},
    {&AppLocalizations::settingsTabAbout, "About", "关于"},
    {&AppLocalizations::settingsUseNuvDns, "Only use Halvane DNS servers while connected", "连接时仅使用 Halvane DNS 服务器"},
    {&AppLocalizations::settingsDnsSection, "DNS", "DNS"},
    {&AppLocalizations::settingsIpv6Description, "Prevent IPv6 address detection while connected", "连接时阻止 IPv6 地址暴露"},
    {&AppLocalizations::settingsIpv6Section, "IPv6 leak protection", "IPv6 泄露防护"},
    {&AppLocalizations::settingsShareDiagnostics, "Share crash reports, speed tests, and whether Halvane connection attempts succeeded. These reports never contain personally identifiable information.", "分享崩溃报告、测速和连接成功与否。这些报告不会包含可识别个人的信息。"},
    {&AppLocalizations::settingsAdvancedHelpSection, "Help improve Halvane", "帮助改进 Halvane"},
    {&AppLocalizations::settingsAllowLan, "Allow access to devices on the local network (such as printers or file servers)", "允许访问本地网络设备（如打印机或文件服务器）"},
    {&AppLocalizations::settingsNetworkLockDescription, "Stop all internet traffic if Halvane disconnects unexpectedly", "Halvane 异常断开时阻止所有网络流量"},
    {&AppLocalizations::settingsNetworkLockSection, "Network Lock", "网络锁"},
    {&AppLocalizations::settingsConnectOnLaunch, "Connect to last used location when Halvane is launched", "启动后连接到上次使用的节点"},
    {&AppLocalizations::settingsLaunchOnStartup, "Launch Halvane on startup", "开机启动 Halvane"},
    {&AppLocalizations::settingsStartupSection, "Startup Settings", "启动设置"},
    {&AppLocalizations::settingsChinese, "中文", "中文"},
    {&AppLocalizations::settingsEnglish, "English", "英语"},
    {&AppLocalizations::settingsLanguageSection, "Language Settings", "语言设置"},
    {&AppLocalizations::settingsPromoCta, "Get 30 Days Free", "领取30天免费"},
    {&AppLocalizations::settingsPromoText, "Share Halvane with a friend and get 30 days free\nEvery friend who signs up will get you both 30 days!", "分享 Halvane 给好友，双方各获30天免费使用！\n每位好友成功注册，你们都能再得30天！"},
    {&AppLocalizations::settingsMyAccount, "My Account", "我的账号"},
    {&AppLocalizations::settingsFaq, "FAQ", "常见问题"},
    {&AppLocalizations::settingsSignOut, "Sign Out", "退出登录"},
    {&AppLocalizations::settingsGuestLabel, "Guest", "游客"},
    {&AppLocalizations::settingsSubscriptionTitle, "Subscription", "订阅"},
    {&AppLocalizations::copied, "Copied", "已复制"},
    {&AppLocalizations::settingsTabAdvanced, "Advanced", "高级"},
    {&AppLocalizations::settingsTabGeneral, "General", "通用"},
    {&AppLocalizations::settingsTabAccount, "Account", "账号"},
    {&AppLocalizations::articleCut, "The rest of this article is too long to show.", "本文其余部分过长，无法显示。"},};

// Adding a text means adding a row here and raising both counts of 69 together.
TEST(AppLocalizations, EveryTextInBothLanguages) {
    // Fails the build as soon as a row is added or removed without changing this count.
    static_assert(std::size(kTexts) == 69);
    // The two instances are built from locale names, the same way the later tests pick a language.
    const AppLocalizations english(QLocale(QStringLiteral("en_US")));
    const AppLocalizations chinese(QLocale(QStringLiteral("zh_CN")));
    for (const Text& text : kTexts) {
        // QString::fromUtf8 turns the UTF-8 bytes of each literal into a QString, so the Chinese
        // characters compare as characters.
        EXPECT_EQ((english.*text.getter)(), QString::fromUtf8(text.english));
        EXPECT_EQ((chinese.*text.getter)(), QString::fromUtf8(text.chinese));
    }
    // Counts the entries of the map form, so a key present there but missing from kTexts fails
    // even though every row above passed.
    EXPECT_EQ(english.allTexts().size(), 69);
    // allTexts() holds variants keyed by name, so the lookup goes through toString(); here the key
    // "signIn" gives the same text as the signIn getter.
    EXPECT_EQ(chinese.allTexts().value(QStringLiteral("signIn")).toString(), QStringLiteral("登录账户"));
}

// Only the language part of the locale chooses the table: zh with the region CN, the region TW or
// no region gives Chinese. Every other locale tried, including the "C" locale, gives English.
TEST(AppLocalizations, ChineseOnlyForTheCanonicalLanguageCodeZh) {
    for (const char* name : {"zh_CN", "zh_TW", "zh"}) {
        EXPECT_EQ(AppLocalizations(QLocale(QString::fromLatin1(name))).connect(), QStringLiteral("连接")) << name;
    }
    for (const char* name : {"en_US", "en_GB", "fr_FR", "ja_JP", "C"}) {
        EXPECT_EQ(AppLocalizations(QLocale(QString::fromLatin1(name))).connect(), QStringLiteral("Connect")) << name;
    }
}

// Both tables end the two prefixes with ": " so that a message can follow directly. The promo text
// holds exactly one '\n', which splits it into two lines. "DNS" and the language name "中文" read
// the same whichever table is active.
TEST(AppLocalizations, TextRulesOfTheTable) {
    const AppLocalizations english(QLocale(QStringLiteral("en_US")));
    const AppLocalizations chinese(QLocale(QStringLiteral("zh_CN")));
    for (const AppLocalizations* table : {&english, &chinese}) {
        EXPECT_TRUE(table->networkErrorPrefix().endsWith(QStringLiteral(": ")));
        EXPECT_TRUE(table->loginFailedPrefix().endsWith(QStringLiteral(": ")));
        EXPECT_EQ(table->settingsPromoText().count(QLatin1Char('\n')), 1);
        EXPECT_EQ(table->settingsDnsSection(), QStringLiteral("DNS"));
        EXPECT_EQ(table->settingsChinese(), QStringLiteral("中文"));
    }
}

// en_AU has no row of its own yet counts as supported, so any English region is accepted; French
// is not. load() returns a table that already answers in the locale's language, for example "重试"
// for retry under zh_CN.
TEST(AppLocalizationsDelegate, SupportsEnglishAndChineseOnly) {
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("en_US"))));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("zh_CN"))));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("en_AU"))));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("fr_FR"))));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
    EXPECT_EQ(AppLocalizationsDelegate::load(QLocale(QStringLiteral("zh_CN"))).retry(), QStringLiteral("重试"));
}

}  // namespace
}  // namespace halvane::ui
