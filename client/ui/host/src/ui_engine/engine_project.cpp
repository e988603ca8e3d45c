/*
 * Builds a project's asset, ICU data and compiled-library paths from one folder; folder "ui" gives
 * "ui/assets", "ui/icudtl.dat" and "ui/app.so".
 */
#include "ui_engine/engine_project.hpp"

namespace halvane::host {

EngineProject::EngineProject(const QString& folder)
    : assets_path(folder + QStringLiteral("/assets")),
      icu_data_path(folder + QStringLiteral("/icudtl.dat")),
      aot_library_path(folder + QStringLiteral("/app.so")) {}

}  // namespace halvane::host
