#pragma once

#include <QString>
#include <optional>

#include "models/api_response.hpp"
#include "models/json.hpp"

namespace halvane::ui {

// What the update check found: the two addresses and whether the notice is shown.
struct UpdateNotice {
    std::optional<QString> downloadUrl;
    std::optional<QString> appStoreUrl;
    bool shown = false;
};

// Reads the update check's answer; none when it is not ok or holds no record object.
std::optional<UpdateNotice> readUpdateNotice(const ApiResponse& answer);

// Where "Download Now" leads: the store page, else the download, else the web site's download page.
QString downloadAddress(const std::optional<QString>& appStoreUrl, const std::optional<QString>& downloadUrl,
                        const QString& webBaseUrl);

// The subscription's end as the web API gives it; empty for every answer it cannot read.
QString subscriptionEndText(const ApiResponse& answer);

// The note under the location card for an end text, in English or Chinese; none for an empty text.
std::optional<QString> subscriptionNoteFor(const QString& endText, bool chinese);

}  // namespace halvane::ui
