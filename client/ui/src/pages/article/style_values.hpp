#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>

namespace halvane::ui {

// Values of style properties and attributes, each read as one kind and written again in a form of
// our own. A value that does not read wholly as its kind is nothing, so that no function, escape
// or address can pass inside one.
using ValueReader = std::optional<QString> (*)(QStringView);

// "#rgb", "#rrggbb" (with or without alpha), rgb()/rgba() of numbers or percentages, or a colour's
// name.
std::optional<QString> colourValue(QStringView text);
// A number with a unit of length (or a percentage), or a bare zero; negative ones too
// (length_bounds.hpp holds them to what an article could mean).
std::optional<QString> lengthValue(QStringView text);
// A number without a unit, not negative.
std::optional<QString> numberValue(QStringView text);
// A whole number in the range.
std::optional<QString> wholeNumberValue(QStringView text, int least, int most);
// One of the words, in any case; written in the case of the list.
std::optional<QString> keywordValue(QStringView text, std::initializer_list<QStringView> keywords);
// One to four values of `read`, separated by spaces.
std::optional<QString> valueList(QStringView text, ValueReader read, int most);

}  // namespace halvane::ui
