#pragma once

#include <QString>

namespace halvane::ui {

// Replaces the value of every JSON member named "password" or "token" in `text` by a fixed mask,
// at any depth, so that debug lines never show a secret. Text that is no JSON passes through
// unchanged apart from such members.
QString maskSecrets(const QString& text);

}  // namespace halvane::ui
