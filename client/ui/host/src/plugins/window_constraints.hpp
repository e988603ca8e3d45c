#pragma once

#include <QSize>

namespace halvane::host {

// The size rules that the window keeps by itself: Qt knows no aspect ratio, and a minimum size
// is only a hint to the window manager.
struct SizeConstraints {
    double aspect_ratio = 0;  // width to height; 0 for none
    QSize minimum;            // invalid for none
};

// The size that a resize from previous to requested ends at. With an aspect ratio the side that
// moved more leads and the other follows; a size below the minimum grows to it, along the ratio.
// A requested size within a pixel of the ratio stays as it is.
QSize ConstrainSize(QSize requested, QSize previous, const SizeConstraints& constraints);

}  // namespace halvane::host
