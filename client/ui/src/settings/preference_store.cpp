#include "settings/preference_store.hpp"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <ostream>

namespace halvane::ui {

namespace {

// The file holds a dozen short values; anything far larger is not ours and is not read into memory.
constexpr qint64 kMaxFileBytes = 1 << 20;
// Stored values are a few levels deep (those from web answers at most as deep as an answer may be);
// a file nested far deeper was written by hand or by another program.
constexpr int kMaxFileNesting = 512;

// A stream writes a value compactly when its width is 0, indented by the width otherwise.
constexpr std::streamsize kCompact = 0;
constexpr std::streamsize kIndented = 2;

// Writes `value` into `out` as dump() would; false when the text passes out's bound. Past the bound
// the serialiser only walks the rest of the value: the text it would have made is never built.
bool dumpInto(const Json& value, std::streamsize indent, BoundedTextBuffer& out) {
    out.restart();
    std::ostream stream(&out);
    stream.width(indent);
    stream << value;
    return !out.passedBound();
}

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
        // Only an older version (or another program) wrote a file this large; refusing it would
        // lock every setting for good.
        return setAside(QStringLiteral("was larger than %1 bytes").arg(kMaxFileBytes));
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) {
        return Json::object();
    }
    std::expected<Json, JsonRejection> object =
        parseJsonWithin(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kMaxFileNesting);
    if (!object && object.error() == JsonRejection::TooDeep) {
        // Copying such a value out would overflow the stack at every start.
        return setAside(QStringLiteral("was nested deeper than %1 levels").arg(kMaxFileNesting));
    }
    if (!object || !object->is_object()) {
        return setAside(QStringLiteral("did not hold a JSON object"));
    }
    if (BoundedTextBuffer compact(kMaxFileBytes); !dumpInto(*object, kCompact, compact)) {
        // Numbers can take more room once written back (1e5 as 100000.0): save() could then never
        // write this file again, and every key would be locked as surely as by a larger file.
        return setAside(QStringLiteral("would grow larger than %1 bytes once written back").arg(kMaxFileBytes));
    }
    return std::move(*object);
}

SettingsResult<Json> PreferenceStore::setAside(const QString& reason) const {
    // Refusing every read and write would keep any setting from ever sticking again; the file is
    // kept for whoever wants to look at it, and the store starts empty.
    const QString keptPath =
        filePath_ + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    if (!QFile::rename(filePath_, keptPath)) {
        return std::unexpected(QStringLiteral("%1 %2 and cannot be moved aside").arg(filePath_, reason));
    }
    qWarning().noquote() << QStringLiteral("%1 %2; kept as %3, starting afresh").arg(filePath_, reason, keptPath);
    return Json::object();
}

bool PreferenceStore::writeFileText(const Json& object, BoundedTextBuffer& out) {
    // Indented for whoever opens the file, unless only the compact form fits: load() accepts any
    // file whose compact form does, and a file written compactly by another program can pass the
    // bound once indented, by far when it is deeply nested (every line repeats its depth in spaces).
    return dumpInto(object, kIndented, out) || dumpInto(object, kCompact, out);
}

SettingsResult<void> PreferenceStore::save(const Json& object) {
    // A file that load() refuses would lock every key: the write that would make one fails on its
    // own, and every other key stays readable and writable.
    BoundedTextBuffer text(kMaxFileBytes);
    if (!writeFileText(object, text)) {
        return std::unexpected(
            QStringLiteral("not saved: %1 would grow larger than %2 bytes").arg(filePath_).arg(kMaxFileBytes));
    }
    if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
        return std::unexpected(QStringLiteral("cannot create the folder of %1").arg(filePath_));
    }
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(filePath_, file.errorString()));
    }
    file.write(text.text().data(), static_cast<qint64>(text.text().size()));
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
