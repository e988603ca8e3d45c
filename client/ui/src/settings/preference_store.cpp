#include "settings/preference_store.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace halvane::ui {

namespace {

// The file holds a dozen short values; anything far larger is not ours and is not read into memory.
constexpr qint64 kMaxFileBytes = 1 << 20;

}  // namespace

QString PreferenceStore::defaultFilePath(const QString& companyName, const QString& productName) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           companyName + QLatin1Char('/') + productName + QStringLiteral("/preferences.json");
}

SettingsResult<Json> PreferenceStore::load() const {
    QFile file(filePath_);
    if (!file.exists()) {
        return Json::object();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(filePath_, file.errorString()));
    }
    if (file.size() > kMaxFileBytes) {
        return std::unexpected(QStringLiteral("%1 is larger than %2 bytes").arg(filePath_).arg(kMaxFileBytes));
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) {
        return Json::object();
    }
    Json object = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object()) {
        return std::unexpected(QStringLiteral("%1 does not hold a JSON object").arg(filePath_));
    }
    return object;
}

SettingsResult<void> PreferenceStore::save(const Json& object) {
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
        return std::unexpected(QStringLiteral("cannot create the folder of %1").arg(filePath_));
    }
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString()));
    }
    const std::string text = object.dump(2);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString()));
    }
    return {};
}

SettingsResult<std::optional<Json>> PreferenceStore::read(const QString& key) const {
    auto object = load();
    if (!object) {
        return std::unexpected(object.error());
    }
    auto it = object->find(toUtf8(key));
    if (it == object->end() || it->is_null()) {
        return std::optional<Json>{};
    }
    return std::optional<Json>{*it};
}

SettingsResult<void> PreferenceStore::write(const QString& key, Json value) {
    auto object = load();
    if (!object) {
        return std::unexpected(object.error());
    }
    (*object)[toUtf8(key)] = std::move(value);
    return save(*object);
}

SettingsResult<void> PreferenceStore::remove(const QString& key) {
    auto object = load();
    if (!object) {
        return std::unexpected(object.error());
    }
    if (object->erase(toUtf8(key)) == 0) {
        return {};
    }
    return save(*object);
}

}  // namespace halvane::ui
