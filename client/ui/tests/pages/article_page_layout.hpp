#pragma once

// The article page's rich-text item, reproduced on a QTextDocument: what the fuzz target and the
// layout benchmark put each body through, so that both measure what the page costs.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextDocument>

namespace halvane::ui::testing {

// The pixel size of the page's text item (PrivacyPage.qml).
constexpr int kArticleFontPixels = 14;
// The page's width, and a narrow window's, where more lines and taller cells cost more.
constexpr int kArticlePageWidths[] = {400, 200};
// About what the page shows of the article at once.
constexpr int kArticleScreenHeight = 800;

// Lays the page's markup out as the page's text item does, as wide as `screen`, and draws the
// first screen of it into `screen`, as the item paints what is in view. What the layout of the
// whole costs is paid here too: the item asks for the document's height to size its scroll view.
inline void showAsTheArticlePage(QTextDocument& document, const QString& pageMarkup, QImage& screen) {
    QFont font = document.defaultFont();
    font.setPixelSize(kArticleFontPixels);
    document.setDefaultFont(font);
    document.setHtml(pageMarkup);
    document.setTextWidth(screen.width());
    static_cast<void>(document.size());
    screen.fill(Qt::white);
    QPainter painter(&screen);
    document.drawContents(&painter, QRectF(screen.rect()));
}

}  // namespace halvane::ui::testing
