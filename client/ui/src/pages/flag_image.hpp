#pragma once

#include <QString>
#include <QUrl>

#include "pages/node_selection_rules.hpp"

namespace halvane::ui {

// How QML draws a node's flag (the FlagSquare's kind): "none", "network", "asset" or "text".
QString flagKindName(FlagKind kind);
// The image behind a network or asset flag; empty for the others.
QUrl flagSource(const QString& flag);

}  // namespace halvane::ui
