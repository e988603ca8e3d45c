#pragma once

#include <QString>
#include <optional>

#include "models/api_response.hpp"

namespace halvane::ui {

// The text as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every other character
// becomes the percent-escapes of its UTF-8 bytes in upper-case hexadecimal.
QString uriComponent(const QString& text);

// The address of the web site's single-sign-on page from an answer of the sign-on token request:
// its "url" (inside "data" when the answer nests it), made absolute on the web base, with the
// "token" appended as a query parameter when there is one. None when the answer is not ok, holds
// no object or no url.
std::optional<QString> singleSignOnAddress(const ApiResponse& answer, const QString& webBaseUrl);

}  // namespace halvane::ui
