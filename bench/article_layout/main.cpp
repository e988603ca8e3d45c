// Puts each body through the article page as the fuzz target does: rewritten, laid out as the
// page's text item at the page's width and at a narrow one, the first screen of each drawn. Prints
// the time of each also as a multiple of an ordinary long privacy policy's, measured in the same
// run, so that the figure means the same on a fast machine and a loaded one; fails when a body
// takes more than 20 times as long as that policy.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "article_page_layout.hpp"
#include "costly_article_bodies.hpp"
#include "pages/article/article_markup.hpp"
#include "pages/article/article_page_markup.hpp"

namespace {

using namespace halvane::ui;

constexpr double kMostMultiple = 20;
// The policy's time is the median of these many runs, after one that loads the fonts.
constexpr int kPolicyRuns = 9;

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

struct Shown {
    double milliseconds = 0;
    double height = 0;  // at the page's width
    bool cut = false;
};

Shown shownOnThePage(const QString& body) {
    QElapsedTimer timer;
    timer.start();
    const RewrittenArticle article = rewrittenArticle(body);
    const QString pageMarkup = articlePageMarkup(article, u"The rest is left out.");
    double height = 0;
    for (const int width : testing::kArticlePageWidths) {
        QTextDocument document;
        QImage screen(width, testing::kArticleScreenHeight, QImage::Format_ARGB32_Premultiplied);
        testing::showAsTheArticlePage(document, pageMarkup, screen);
        if (width == testing::kArticlePageWidths[0]) {
            height = document.size().height();
        }
    }
    return Shown{double(timer.nsecsElapsed()) / 1e6, height, article.cut};
}

// A run of the policy now and then takes far longer while the machine is busy elsewhere; the
// median leaves those out.
double policyMilliseconds(const QString& policy) {
    static_cast<void>(shownOnThePage(policy));
    std::vector<double> runs;
    for (int run = 0; run < kPolicyRuns; ++run) {
        runs.push_back(shownOnThePage(policy).milliseconds);
    }
    const auto middle = runs.begin() + runs.size() / 2;
    std::nth_element(runs.begin(), middle, runs.end());
    return *middle;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QString policy = testing::withWordsAfter(longPolicy());
    const double policyTime = policyMilliseconds(policy);
    std::vector<testing::CostlyBody> rows = testing::costlyBodies();
    rows.push_back({"ordinary: a long privacy policy", longPolicy(), false});
    rows.push_back({"ordinary: a table of components", componentTable(), false});
    rows.push_back({"ordinary: a licence's text", licenceText(), false});
    std::printf("the ordinary long policy: %.1f ms (median of %d runs)\n", policyTime, kPolicyRuns);
    std::printf("%-42s %10s %5s %12s %10s %10s\n", "body", "size (B)", "cut", "height (px)", "time (ms)", "x policy");
    bool allWithin = true;
    for (const testing::CostlyBody& row : rows) {
        const QString body = testing::withWordsAfter(row.body);
        const Shown shown = shownOnThePage(body);
        const double multiple = shown.milliseconds / policyTime;
        allWithin = allWithin && multiple <= kMostMultiple;
        std::printf("%-42s %10lld %5s %12.0f %10.1f %10.2f%s\n", row.name, static_cast<long long>(body.toUtf8().size()),
                    shown.cut ? "cut" : "-", shown.height, shown.milliseconds, multiple,
                    multiple > kMostMultiple ? "  OVER" : "");
    }
    std::printf("%s\n", allWithin ? "every body within 20 x the ordinary long policy"
                                  : "SOME BODY TOOK MORE THAN 20 x THE ORDINARY LONG POLICY");
    return allWithin ? 0 : 1;
}
