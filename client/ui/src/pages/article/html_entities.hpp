#pragma once

#include <QStringView>
#include <optional>

namespace halvane::ui {

// The character that a named character reference stands for ("amp" for "&amp;"), from the set
// that markup of the web has long used and that Qt's own importer knows; nothing for other names.
std::optional<char32_t> namedCharacter(QStringView name);

}  // namespace halvane::ui
