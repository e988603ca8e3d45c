// The screen-information and URL-launching plug-ins, called by name as the user interface calls
// them.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDesktopServices>
#include <QPointF>
#include <QScreen>
#include <QSizeF>
#include <algorithm>
#include <QUrl>

#include "plugins/screen_plugin.hpp"
#include "plugins/url_plugin.hpp"
#include "support/gui_application.hpp"
#include "support/invoke.hpp"

namespace halvane::host {
namespace {

using testing::Call;
using testing::GuiApplication;


TEST(ScreenPlugin, DescribesTheDisplaysAndThePointer) {
    GuiApplication();
    ScreenPlugin plugin;

    QCursor::setPos(QPoint(2100, 300));
    // The pointer comes back exactly as it was placed, in Qt's global coordinates.
    EXPECT_EQ(Call<QPointF>(plugin, "cursorScreenPoint"), QPointF(2100, 300));

    const QVariantMap primary = Call<QVariantMap>(plugin, "primaryDisplay");
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(primary.value("visiblePosition").toPointF(), QPointF(screen->availableGeometry().topLeft()));
    EXPECT_EQ(primary.value("visibleSize").toSizeF(), QSizeF(screen->availableGeometry().size()));
    // scaleFactor is the screen's device pixel ratio.
    EXPECT_DOUBLE_EQ(primary.value("scaleFactor").toDouble(), screen->devicePixelRatio());

    // The two monitors of data/two_monitors.json, in Qt's order.
    const QVariantList all = Call<QVariantList>(plugin, "allDisplays");
    ASSERT_EQ(all.size(), 2);
    QList<double> scales;
    for (int i = 0; i < all.size(); ++i) {
        const QScreen* monitor = QGuiApplication::screens().at(i);
        EXPECT_EQ(all[i].toMap().value("visiblePosition").toPointF(), QPointF(monitor->availableGeometry().topLeft()));
        scales.append(all[i].toMap().value("scaleFactor").toDouble());
    }
    // Scales are sorted before the comparison, so it does not depend on which monitor carries
    // which scale. Positions are still compared in Qt's screen order.
    std::sort(scales.begin(), scales.end());
    EXPECT_EQ(scales, (QList<double>{1.0, 1.5}));
}

// Takes the addresses that the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls the handler by the slot name passed to setUrlHandler, so opened URLs
    // land here instead of reaching the desktop.
    void open(const QUrl& url) { urls.append(url); }
};

TEST(UrlPlugin, OpensOnlyWebAndMailAddresses) {
    GuiApplication();
    UrlPlugin plugin;
    OpenedUrls opened;
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp"}) {
        // Rejected schemes are registered too, so a launch that got through wrongly would show up
        // as an opened URL.
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }

    struct Case {
        const char* url;
        bool launchable;
    };
    const Case cases[] = {
        {"https://halvane.example/faq.html", true},
        {"http://halvane.example/price.html?from=app", true},
        {"HTTPS://HALVANE.EXAMPLE/", true},
        {"mailto:support@halvane.example", true},
        {"https://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://halvane.example/", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"https://exa mple.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromUtf8(c.url);
        // canLaunch and launch must agree for every case. An accepted URL must also be opened
        // exactly once, and a rejected one never.
        EXPECT_EQ(Call<bool>(plugin, "canLaunch", Q_ARG(QString, url)), c.launchable);
        opened.urls.clear();
        EXPECT_EQ(Call<bool>(plugin, "launch", Q_ARG(QString, url)), c.launchable);
        EXPECT_EQ(opened.urls.size(), c.launchable ? 1 : 0);
    }
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp"}) {
        // Removes the handlers, which would otherwise still point at opened after it is destroyed.
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

}  // namespace
}  // namespace halvane::host

#include "screen_url_plugin_test.moc"
