#pragma once

// What the rich-text renderer makes of an article as the page hands it over: laid out and painted
// as the page's text item does, with every resource it asks for noted instead of loaded.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include "pages/article/article_markup.hpp"
#include "qt_printing.hpp"

namespace halvane::ui::testing {

// A rich-text document that notes every resource it is asked to load instead of loading it.
class NotingDocument : public QTextDocument {
public:
    QStringList asked;

protected:
    QVariant loadResource(int, const QUrl& name) override {
        asked.append(name.toString());
        return {};
    }
};

// The markup laid out and painted as the page's text item does; what the renderer asked for is in
// `asked`.
inline void render(NotingDocument& document, const QString& markup, QImage& canvas) {
    document.setHtml(markup);
    document.setTextWidth(canvas.width());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    document.drawContents(&painter);
}

// Expects the body, written anew, to read and look as `reference` does as it stands.
inline void expectShownAs(const char* body, const QString& reference, QSize canvas) {
    const QString written = rewrittenArticle(QString::fromUtf8(body)).markup;
    QImage asWritten(canvas, QImage::Format_ARGB32);
    QImage asReference(canvas, QImage::Format_ARGB32);
    NotingDocument rewritten;
    NotingDocument shown;
    render(rewritten, written, asWritten);
    render(shown, reference, asReference);
    EXPECT_EQ(rewritten.toPlainText(), shown.toPlainText());
    EXPECT_TRUE(asWritten == asReference) << written.toStdString();
}

}  // namespace halvane::ui::testing
