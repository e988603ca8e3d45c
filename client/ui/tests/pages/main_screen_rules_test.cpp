// The main screen's rules for what the web API answers (update notice, download address,
// subscription note), the location card's flag and the drag band, as tables.

#include <gtest/gtest.h>

#include "pages/account_rules.hpp"
#include "pages/drag_band.hpp"
#include "pages/flag_image.hpp"
#include "qt_printing.hpp"

namespace halvane::ui {
namespace {

// The site address handed to downloadAddress as its last fallback; the expected site page is this
// text with "/download.html" appended.
const QString kWeb = QStringLiteral("https://web.example.net");

// Wraps a parsed JSON text as a successful ApiResponse, so each table row only has to give the
// body the web API would send.
ApiResponse okWith(const char* data) { return ApiResponse::makeOk(Json::parse(data)); }

TEST(UpdateNotice, RecordsDecideTheNotice) {
    struct Case {
        const char* data;
        bool shown;
        // Here nullopt means the key was absent or null, and an empty QString means the key was
        // there with an empty text; the two are compared as different.
        std::optional<QString> downloadUrl;
        std::optional<QString> appStoreUrl;
    };
    // One address shared by the rows that carry it, so the address given and the address expected
    // are the same text.
    const QString url = QStringLiteral("https://dl.example.net/h");
    // Reading the rows: "need_update" true shows the notice on its own, a non-empty address of
    // either kind also shows it, empty addresses do not, and a string or number in "need_update"
    // does not count as true.
    for (const Case& c : {
             Case{R"({"need_update":true})", true, std::nullopt, std::nullopt},
             // An address alone shows the notice, whatever "need_update" says.
             Case{R"({"need_update":false,"download_url":"https://dl.example.net/h"})", true, url, std::nullopt},
             Case{R"({"need_update":false,"app_store_url":"https://dl.example.net/h","download_url":""})", true,
                  QString(), url},
             Case{R"({"need_update":false,"download_url":"","app_store_url":""})", false, QString(), QString()},
             Case{R"({"need_update":false,"download_url":null})", false, std::nullopt, std::nullopt},
             Case{R"({"need_update":false})", false, std::nullopt, std::nullopt},
             // Only the boolean counts.
             Case{R"({"need_update":"true"})", false, std::nullopt, std::nullopt},
             Case{R"({"need_update":1})", false, std::nullopt, std::nullopt},
             // Inside "data", as the web API wraps it.
             Case{R"({"data":{"need_update":true,"download_url":"https://dl.example.net/h"},"msg":"ok"})", true, url,
                  std::nullopt},
         }) {
        // Every row is a record, so readUpdateNotice must give a value; the body text is streamed
        // with each check so a failing row names itself.
        const auto notice = readUpdateNotice(okWith(c.data));
        ASSERT_TRUE(notice.has_value()) << c.data;
        EXPECT_EQ(notice->shown, c.shown) << c.data;
        EXPECT_EQ(notice->downloadUrl, c.downloadUrl) << c.data;
        EXPECT_EQ(notice->appStoreUrl, c.appStoreUrl) << c.data;
    }
}

// Each of these answers holds no record: an error, an OK without a body, a "data" that is an
// array, and a bare string. None of them gives a notice, shown or hidden.
TEST(UpdateNotice, AnswersWithoutARecordEndTheCheck) {
    EXPECT_FALSE(readUpdateNotice(ApiResponse::err(QStringLiteral("down"))));
    EXPECT_FALSE(readUpdateNotice(ApiResponse::makeOk()));
    EXPECT_FALSE(readUpdateNotice(okWith(R"({"data":[1],"msg":"ok"})")));
    EXPECT_FALSE(readUpdateNotice(okWith(R"("text")")));
}

// The order of choice, traced: a non-empty store page wins. An empty or absent store page falls
// through to the download address. With both empty or absent, the result is kWeb plus
// "/download.html".
TEST(DownloadAddress, StorePageThenDownloadThenTheSite) {
    const QString store = QStringLiteral("https://store.example.net/h");
    const QString file = QStringLiteral("https://dl.example.net/h");
    const QString site = kWeb + QStringLiteral("/download.html");
    EXPECT_EQ(downloadAddress(store, file, kWeb), store);
    EXPECT_EQ(downloadAddress(QString(), file, kWeb), file);
    EXPECT_EQ(downloadAddress(std::nullopt, file, kWeb), file);
    EXPECT_EQ(downloadAddress(QString(), QString(), kWeb), site);
    EXPECT_EQ(downloadAddress(std::nullopt, std::nullopt, kWeb), site);
}

// subscriptionEndText takes the end from "data" as a record with "end_time", from "data" as a
// plain string, from a top-level "end_time" (a number comes back as its digits), or from a bare
// string. The permanent text in the second row gets its own wording instead of the "until" form.
TEST(SubscriptionNote, EndTextsAndNotesInBothLanguages) {
    struct Case {
        const char* data;
        const char* endText;
        std::optional<QString> english;
        std::optional<QString> chinese;
    };
    for (const Case& c : {
             Case{R"({"data":{"end_time":"2031-01-31"},"msg":"ok"})", "2031-01-31",
                  QStringLiteral("Subscribed until 2031-01-31"), QStringLiteral("订阅到 2031-01-31")},
             Case{R"({"data":"永久有效","msg":"ok"})", "永久有效", QStringLiteral("Permanent subscription"),
                  QStringLiteral("永久订阅")},
             Case{R"({"end_time":1924991999})", "1924991999", QStringLiteral("Subscribed until 1924991999"),
                  QStringLiteral("订阅到 1924991999")},
             Case{R"("2030-05-01")", "2030-05-01", QStringLiteral("Subscribed until 2030-05-01"),
                  QStringLiteral("订阅到 2030-05-01")},
             // Shapes without an end: no note.
             Case{R"({"data":{"other":1},"msg":"ok"})", "", std::nullopt, std::nullopt},
             Case{R"({"data":null,"msg":"ok"})", "", std::nullopt, std::nullopt},
             Case{R"([1,2])", "", std::nullopt, std::nullopt},
         }) {
        // The end text is checked first and then fed to subscriptionNoteFor in each language; the
        // rows with an empty end text expect nullopt in both languages.
        const QString endText = subscriptionEndText(okWith(c.data));
        EXPECT_EQ(endText, QString::fromUtf8(c.endText)) << c.data;
        EXPECT_EQ(subscriptionNoteFor(endText, false), c.english) << c.data;
        EXPECT_EQ(subscriptionNoteFor(endText, true), c.chinese) << c.data;
    }
    // An error answer gives an empty end text, which the empty-text rows above show turns into no
    // note.
    EXPECT_EQ(subscriptionEndText(ApiResponse::err(QStringLiteral("x"))), QString());
}

// A press in the band drags unless it falls in the left strip, which ends at x 56, or in the right
// strip by the window buttons. Rows at x 55.9 and 56 pin the left edge, and rows at y 79 and 80
// pin the band's height. The left strip moves right by the inset: with 20, its edge moves from 56
// to 76, so x 70 is inside the strip and x 76 is not.
TEST(DragBand, SideStripsAndBandHeight) {
    struct Case {
        QPointF press;
        qreal leftInset;
        bool drags;
    };
    // The right strip is placed from this width, so a press at 452 falls inside it and one at 426
    // does not.
    const qreal width = 482;
    for (const Case& c : {
             Case{{241, 40}, 0, true},
             Case{{30, 40}, 0, false},     // the settings button's strip
             Case{{55.9, 10}, 0, false},
             Case{{56, 10}, 0, true},
             Case{{452, 40}, 0, false},    // the window buttons' strip
             Case{{426, 79}, 0, true},
             Case{{241, 80}, 0, false},    // below the band
             Case{{70, 40}, 20, false},    // the strip starts inside the inset
             Case{{76, 40}, 20, true},
         }) {
        // The fourth argument is 0 in every row; the press point is streamed so a failing row can
        // be found.
        EXPECT_EQ(dragBandStartsDrag(c.press, width, c.leftInset, 0), c.drags) << c.press.x() << "," << c.press.y();
    }
}

// flagKind sorts a flag text into four kinds. An empty text is none, an http or https address is
// network, and a path under assets, with or without a leading slash, is asset. Anything else, such
// as an emoji or letters, is text. flagSource gives a URL only for network and asset, and maps
// asset paths into the qrc tree of the Halvane/Ui module.
TEST(LocationCardFlag, KindsAndSources) {
    struct Case {
        const char* flag;
        const char* kind;
        const char* source;
    };
    for (const Case& c : {
             Case{"", "none", ""},
             Case{"https://img.example.net/jp.png", "network", "https://img.example.net/jp.png"},
             Case{"http://img.example.net/jp.png", "network", "http://img.example.net/jp.png"},
             Case{"assets/flags/jp.png", "asset", "qrc:/qt/qml/Halvane/Ui/assets/flags/jp.png"},
             Case{"/assets/flags/jp.png", "asset", "qrc:/qt/qml/Halvane/Ui/assets/flags/jp.png"},
             Case{"🇯🇵", "text", ""},
             Case{"JP", "text", ""},
         }) {
        // Built from UTF-8, so the emoji row keeps its characters.
        const QString flag = QString::fromUtf8(c.flag);
        EXPECT_EQ(flagKindName(flagKind(flag)), QLatin1String(c.kind)) << c.flag;
        // The source is compared as text, so an empty expected string stands for no source.
        EXPECT_EQ(flagSource(flag).toString(), QLatin1String(c.source)) << c.flag;
    }
}

}  // namespace
}  // namespace halvane::ui
