#pragma once

#include <QImage>
#include <QQuickWindow>
#include <QString>
#include <chrono>
#include <expected>

namespace halvane::ui::testing {

// The window's picture once what it shows has come to rest: the page stack has stopped moving
// pages, every image shown has finished loading (or failed to), and a frame drawn after that is on
// the screen. A fixed wait cannot promise any of these on a loaded machine. The error says which
// of them did not come about within `limit`.
std::expected<QImage, QString> settledPicture(QQuickWindow& window,
                                              std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace halvane::ui::testing
