#pragma once

#include <QString>
#include <string>
#include <vector>

namespace halvane::host {

// What the UI engine runs: the compiled user interface and its files in one folder beside the
// executable. Paths are relative to the executable's folder.
struct EngineProject {
    explicit EngineProject(const QString& folder);

    QString assets_path;       // the asset bundle: the base that the UI's relative addresses resolve against
    QString icu_data_path;     // Qt's ICU library carries its own data; kept for engines that load it
    QString aot_library_path;  // the compiled user interface
    QString entry_point;       // empty: the user interface's default entry point
    std::vector<std::string> entry_arguments;  // UTF-8 texts handed to the entry point
};

}  // namespace halvane::host
