#pragma once

#include <QString>
#include <QVariantMap>

namespace halvane::ui {

// What the user interface reads from the desktop host's version block.
struct VersionInfo {
    QString productName;     // the application name
    QString productVersion;  // the client version shown, checked for updates and reported
    QString companyName;     // names the folder of the preference file, with the product name

    // The host hands the block as a map of the version resource's string names. A missing product
    // or company name falls back to the names the host is built with by default, so that the
    // preference folder stays where it always was.
    static VersionInfo fromVersionBlock(const QVariantMap& block);
};

}  // namespace halvane::ui
