#pragma once

#include <QString>
#include <QUrl>

namespace halvane::ui {

// How a node's flag is shown: "none" for an empty flag, "network" for an http(s) address, "asset"
// for a path into the bundle (it holds "/"), else "text" (an emoji).
QString flagKindName(const QString& flag);
// The image behind a network or asset flag; empty for the others.
QUrl flagSource(const QString& flag);

}  // namespace halvane::ui
