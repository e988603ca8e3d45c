#pragma once

#include <QString>
#include <QVariantMap>

namespace halvane::host {

// The executable's version block. The user interface shows ProductVersion as the client's
// version and names its preference folder after CompanyName and ProductName, so both must stay
// the same from one release to the next.
struct VersionBlock {
    QString file_version;
    QString product_version;
    QString file_description;
    QString internal_name;
    QString product_name;
    QString original_filename;
    QString company_name;
    QString legal_copyright;
};

// The block compiled into this executable.
const VersionBlock& HostVersionBlock();

// The block keyed by its field names, as the user interface reads it from the engine.
QVariantMap VersionBlockMap(const VersionBlock& block);

}  // namespace halvane::host
