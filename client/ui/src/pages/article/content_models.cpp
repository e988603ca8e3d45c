/*
 * Maps an element name to a content model by exact comparison, so names must already be lower
 * case; any name outside the four cases reads as markup.
 */
#include "pages/article/content_models.hpp"

#include "pages/article/element_kinds.hpp"

namespace halvane::ui {

ContentModel htmlContentModel(QStringView name) {
    if (oneOf(name, {u"script", u"style", u"title", u"iframe", u"noembed", u"noframes", u"noscript"})) {
        return ContentModel::Skipped;
    }
    if (name == u"textarea") {
        return ContentModel::EscapableRawText;
    }
    if (name == u"xmp") {
        return ContentModel::RawText;
    }
    return name == u"plaintext" ? ContentModel::PlainText : ContentModel::Markup;
}

}  // namespace halvane::ui
