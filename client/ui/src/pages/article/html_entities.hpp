#pragma once

#include <QStringView>
#include <optional>

namespace halvane::ui {

// A named character reference as a browser reads it, from the HTML standard's table.
struct NamedReference {
    QStringView characters;   // in the table, which lives as long as the program
    qsizetype length = 0;     // of the name as read, with its ';' when it has one
    bool terminated = false;  // ended by ';'
};

// The reference whose name starts `text` (what follows an '&'): a name of the table followed by
// ';', or else the longest of the legacy names that browsers read without one ("&copy2024" is
// "©2024", "&notit;" is "¬it;"). Nothing for other names.
std::optional<NamedReference> namedReference(QStringView text);

}  // namespace halvane::ui
