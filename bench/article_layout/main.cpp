// Rewrites each body as the article page does and lays it out in a rich-text document at the
// page's width, as the page's text item does; prints the time of each and fails when one takes a
// second or more.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

#include "costly_article_bodies.hpp"
#include "pages/article/article_markup.hpp"

namespace {

using halvane::ui::rewrittenArticle;

constexpr int kPageWidth = 400;
constexpr qint64 kMostMilliseconds = 1000;

// A privacy policy of sixty sections: headings, paragraphs with inline markup, lists.
QString longPolicy() {
    QString body;
    for (int section = 1; section <= 60; ++section) {
        body += QStringLiteral("<h2>%1. What we keep</h2>").arg(section);
        for (int paragraph = 0; paragraph < 4; ++paragraph) {
            body += QStringLiteral("<p>We keep <b>little</b> about you: the address you sign in with, and for how long "
                                   "the <a href=\"https://example.com/terms\">service</a> was used. We never keep "
                                   "<em>where</em> you connect to, nor what passes through the tunnel.</p>");
        }
        body += QStringLiteral("<ul><li>Your address</li><li>Your plan</li><li>When it renews</li></ul>");
    }
    return body;
}

// The open-source components: a table of name, version and licence.
QString componentTable() {
    QString body = QStringLiteral("<table border=\"1\" cellpadding=\"4\" width=\"100%\"><tr><th>Name</th><th>Version</th>"
                                  "<th>Licence</th></tr>");
    for (int row = 0; row < 300; ++row) {
        body += QStringLiteral("<tr><td>component-%1</td><td>1.%1.0</td><td>LGPL-3.0-or-later</td></tr>").arg(row);
    }
    return body + QStringLiteral("</table>");
}

// A licence's text, preformatted: about 35,000 characters in lines of 70.
QString licenceText() {
    QString line = QStringLiteral("Everyone is permitted to copy and distribute verbatim copies of it, ");
    return QStringLiteral("<h3>Licence</h3><pre>") + (line + QLatin1Char('\n')).repeated(500) + QStringLiteral("</pre>");
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    std::vector<halvane::ui::testing::CostlyBody> rows = halvane::ui::testing::costlyBodies();
    rows.push_back({"ordinary: a long privacy policy", longPolicy(), false});
    rows.push_back({"ordinary: a table of components", componentTable(), false});
    rows.push_back({"ordinary: a licence's text", licenceText(), false});
    bool allInTime = true;
    std::printf("%-42s %10s %8s %12s %12s\n", "body", "size (B)", "cut", "height (px)", "time (ms)");
    for (const auto& row : rows) {
        const QString body = halvane::ui::testing::withWordsAfter(row.body);
        QElapsedTimer timer;
        timer.start();
        const halvane::ui::RewrittenArticle article = rewrittenArticle(body);
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPixelSize(14);
        document.setDefaultFont(font);
        document.setHtml(article.markup);
        document.setTextWidth(kPageWidth);
        const double height = document.size().height();
        const qint64 elapsed = timer.elapsed();
        allInTime = allInTime && elapsed < kMostMilliseconds;
        std::printf("%-42s %10lld %8s %12.0f %12lld\n", row.name, static_cast<long long>(body.toUtf8().size()),
                    article.cut ? "cut" : "-", height, static_cast<long long>(elapsed));
    }
    std::printf("%s\n", allInTime ? "every body under 1 s" : "SOME BODY TOOK 1 s OR MORE");
    return allInTime ? 0 : 1;
}
