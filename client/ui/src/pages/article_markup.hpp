#pragma once

#include <QString>

namespace halvane::ui {

// The markup of a web article as the page hands it to the rich-text renderer. The renderer reads
// every picture and style sheet that markup names, local files included, on the UI thread and
// without a size limit: a body that names a device or a pipe would freeze the window. So every
// reference that makes the renderer load something is taken out (pictures, linked and imported
// style sheets, background pictures), comments and declarations are dropped, and a '<' that
// starts no tag is kept as text. Everything else stays as the article wrote it.
QString withoutLoadedResources(const QString& markup);

}  // namespace halvane::ui
