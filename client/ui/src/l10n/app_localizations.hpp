#pragma once

#include <QLocale>
#include <QString>
#include <QVariantMap>

namespace halvane::ui {

// Every fixed text of the screens: key, English, Chinese.
#define HALVANE_APP_STRINGS(X) \
    X(helpCenter, "Help", "帮助中心") \
    X(registerNow, "Register", "现在注册") \
    X(other, "Other", "其它") \
    X(signIn, "Sign In", "登录账户") \
    X(networkErrorPrefix, "Network error: ", "网络错误: ") \
    X(loginFailedPrefix, "Sign in failed: ", "登录失败: ") \
    X(pleaseEnterPassword, "Please enter password", "请输入密码") \
    X(pleaseEnterUsername, "Please enter email", "请输入邮箱") \
    X(forgotPassword, "Forgot Password?", "忘记密码?") \
    X(rememberLoginState, "Remember login state", "记住登录状态") \
    X(password, "Password", "密码") \
    X(username, "Email", "邮箱") \
    X(loginTitle, "Sign in to your account", "登录您的账户") \
    X(tagline, "Smart secure connection · Fast network experience", "智能安全连接 · 极速网络体验") \
    X(loginSectionTitle, "Back", "返回") \
    X(selectedLocation, "Selected Location", "已选节点") \
    X(connected, "Connected", "已连接") \
    X(connecting, "Connecting...", "连接中...") \
    X(notConnected, "Not Connected", "未连接") \
    X(retry, "Retry", "重试") \
    X(disconnect, "Disconnect", "断开") \
    X(connect, "Connect", "连接") \
    X(connectingButton, "Connecting", "连接中") \
    X(cancel, "Cancel", "取消") \
    X(closeApp, "Close", "关闭") \
    X(minimize, "Minimize", "最小化") \
    X(windowCloseOrMinimize, "Close the app or minimize the window?", "关闭应用还是最小化窗口？") \
    X(windowTitle, "Window", "窗口") \
    X(downloadNow, "Download Now", "立即下载") \
    X(updateAvailable, "Update available!", "有可用更新！") \
    X(nodeSelectionTitle, "Select a location", "选择节点") \
    X(nodeSelectionTabRecent, "Recent", "最近") \
    X(nodeSelectionTabAll, "All", "全部") \
    X(nodeSelectionTabRecommended, "Recommended", "推荐") \
    X(nodeSelectionSearchHint, "Search for country or city", "搜索国家或城市") \
    X(settingsPageTitle, "Preferences", "偏好设置") \
    X(settingsOpenSourceComponents, "Open Source Components", "开源组件") \
    X(settingsServiceAgreement, "Service Agreement", "服务协议") \
    X(settingsPrivacyPolicy, "Privacy Policy", "隐私政策") \
    X(settingsOtherSection, "Other", "其他") \
    X(settingsCurrentVersion, "Current version", "当前版本") \
    X(settingsTabAbout, "About", "关于") \
    X(settingsUseNuvDns, "Only use Halvane DNS servers while connected", "连接时仅使用 Halvane DNS 服务器") \
    X(settingsDnsSection, "DNS", "DNS") \
    X(settingsIpv6Description, "Prevent IPv6 address detection while connected", "连接时阻止 IPv6 地址暴露") \
    X(settingsIpv6Section, "IPv6 leak protection", "IPv6 泄露防护") \
    X(settingsShareDiagnostics, "Share crash reports, speed tests, and whether Halvane connection attempts succeeded. These reports never contain personally identifiable information.", "分享崩溃报告、测速和连接成功与否。这些报告不会包含可识别个人的信息。") \
    X(settingsAdvancedHelpSection, "Help improve Halvane", "帮助改进 Halvane") \
    X(settingsAllowLan, "Allow access to devices on the local network (such as printers or file servers)", "允许访问本地网络设备（如打印机或文件服务器）") \
    X(settingsNetworkLockDescription, "Stop all internet traffic if Halvane disconnects unexpectedly", "Halvane 异常断开时阻止所有网络流量") \
    X(settingsNetworkLockSection, "Network Lock", "网络锁") \
    X(settingsConnectOnLaunch, "Connect to last used location when Halvane is launched", "启动后连接到上次使用的节点") \
    X(settingsLaunchOnStartup, "Launch Halvane on startup", "开机启动 Halvane") \
    X(settingsStartupSection, "Startup Settings", "启动设置") \
    X(settingsChinese, "中文", "中文") \
    X(settingsEnglish, "English", "英语") \
    X(settingsLanguageSection, "Language Settings", "语言设置") \
    X(settingsPromoCta, "Get 30 Days Free", "领取30天免费") \
    X(settingsPromoText, "Share Halvane with a friend and get 30 days free\nEvery friend who signs up will get you both 30 days!", "分享 Halvane 给好友，双方各获30天免费使用！\n每位好友成功注册，你们都能再得30天！") \
    X(settingsMyAccount, "My Account", "我的账号") \
    X(settingsFaq, "FAQ", "常见问题") \
    X(settingsSignOut, "Sign Out", "退出登录") \
    X(settingsGuestLabel, "Guest", "游客") \
    X(settingsSubscriptionTitle, "Subscription", "订阅") \
    X(copied, "Copied", "已复制") \
    X(settingsTabAdvanced, "Advanced", "高级") \
    X(settingsTabGeneral, "General", "通用") \
    X(settingsTabAccount, "Account", "账号") \
    X(articleCut, "The rest of this article is too long to show.", "本文其余部分过长，无法显示。") \

// Names that only a screen reader says, for controls that show a mark instead of a text: key,
// English, Chinese.
#define HALVANE_ACCESSIBLE_NAMES(X) \
    X(showPassword, "Show password", "显示密码") \
    X(hidePassword, "Hide password", "隐藏密码") \
    X(clearSearch, "Clear search", "清除搜索") \
    X(dismissMessage, "Dismiss message", "关闭消息") \

// The string table for one locale: Chinese when the locale's canonical language code is "zh",
// English for every other language. One getter per key.
class AppLocalizations {
public:
    explicit AppLocalizations(QLocale locale) : locale_(std::move(locale)) {}

    const QLocale& locale() const { return locale_; }

#define HALVANE_STRING_GETTER(key, english, chinese) \
    QString key() const { return pick(english, chinese); }
    HALVANE_APP_STRINGS(HALVANE_STRING_GETTER)
    HALVANE_ACCESSIBLE_NAMES(HALVANE_STRING_GETTER)
#undef HALVANE_STRING_GETTER

    // Every key with its text in this locale, for the screens' bindings.
    QVariantMap allTexts() const;
    // Every accessible name in this locale, for the screens' bindings.
    QVariantMap allAccessibleNames() const;

private:
    QString pick(const char* english, const char* chinese) const;

    QLocale locale_;
};

// "zh" or "en" (or another language's code): the canonical language code of a locale.
QString canonicalLanguageCode(const QLocale& locale);

// Hands the frame a string table per locale.
class AppLocalizationsDelegate {
public:
    // Only English and Chinese have texts.
    static bool isSupported(const QLocale& locale);
    // Made at once; nothing is read.
    static AppLocalizations load(const QLocale& locale) { return AppLocalizations(locale); }
    // The table never changes while the program runs.
    static bool shouldReload() { return false; }
};

}  // namespace halvane::ui
