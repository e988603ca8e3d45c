#pragma once

#include <QString>
#include <optional>

#include "models/json.hpp"
#include "settings/bounded_text_buffer.hpp"
#include "settings/settings_result.hpp"

namespace halvane::ui {

// The per-user preference store: one JSON object in one file, each key a member. Every call reads
// the file afresh and every change is written atomically, so two clients never lose each other's
// values and a crash never leaves half a file. A file that holds something else is moved aside
// (same name with a suffix) with one warning, and a fresh store begins, as does a file that could
// not be written back within the size bound. The file never grows past what load() reads: it is
// written indented, or compactly when only that fits, and a write that would pass the bound even
// compactly is refused and the file keeps its content.
class PreferenceStore {
public:
    explicit PreferenceStore(QString filePath) : filePath_(std::move(filePath)) {}

    // <per-user data folder>/<company>/<product>/preferences.json
    static QString defaultFilePath(const QString& companyName, const QString& productName);

    const QString& filePath() const { return filePath_; }

    SettingsResult<std::optional<Json>> read(const QString& key) const;
    SettingsResult<void> write(const QString& key, Json value);
    SettingsResult<void> remove(const QString& key);

    // Writes the file's text for `object` into `out`, whose bound is the file's: indented when that
    // fits, else compactly. False when neither fits; no text is built past the first piece that
    // passes the bound.
    static bool writeFileText(const Json& object, BoundedTextBuffer& out);

private:
    SettingsResult<Json> load() const;
    // Moves a file that is not ours to read aside; the store then starts empty. `reason` completes
    // the sentence "<file> ..." in the warning.
    SettingsResult<Json> setAside(const QString& reason) const;
    SettingsResult<void> save(const Json& object);

    QString filePath_;
};

}  // namespace halvane::ui
