/*
 * Reads answers of the web API for the update notice and the subscription's end, and turns them
 * into what the page shows. Both readers refuse an answer that is not ok or carries no data. Both
 * look one level into a member "data" when the data is an object that has one.
 */
#include "pages/account_rules.hpp"

namespace halvane::ui {

namespace {

// The member "data" of an object that has it, else the value itself.
const Json& innerData(const Json& data) {
    if (data.is_object() && data.contains("data")) {
        // The object is const, so operator[] only reads and inserts nothing; contains has just
        // checked the key.
        return data["data"];
    }
    return data;
}

std::optional<QString> optionalText(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

std::optional<UpdateNotice> readUpdateNotice(const ApiResponse& answer) {
    if (!answer.ok || !answer.data) {
        return std::nullopt;
    }
    const Json& record = innerData(*answer.data);
    if (!record.is_object()) {
        return std::nullopt;
    }
    UpdateNotice notice{optionalText(record, "download_url"), optionalText(record, "app_store_url")};
    // Only the boolean counts: a "true" given as text is not a request to update.
    const auto needUpdate = record.find("need_update");
    const bool needed = needUpdate != record.end() && needUpdate->is_boolean() && needUpdate->get<bool>();
    // The notice shows when an update is asked for or either address is non-empty: need_update
    // false with a non-empty download_url still shows it.
    notice.shown = needed || present(notice.downloadUrl) || present(notice.appStoreUrl);
    return notice;
}

QString downloadAddress(const std::optional<QString>& appStoreUrl, const std::optional<QString>& downloadUrl,
                        const QString& webBaseUrl) {
    if (present(appStoreUrl)) {
        return *appStoreUrl;
    }
    if (present(downloadUrl)) {
        return *downloadUrl;
    }
    return webBaseUrl + QStringLiteral("/download.html");
}

QString subscriptionEndText(const ApiResponse& answer) {
    if (!answer.ok || !answer.data) {
        return {};
    }
    const Json& value = innerData(*answer.data);
    if (value.is_object() && value.contains("end_time")) {
        // end_time may be of any JSON kind: a number comes back as its compact JSON text, and a
        // null as "null".
        return jsonTextForm(value["end_time"]);
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return {};
}

std::optional<QString> subscriptionNoteFor(const QString& endText, bool chinese) {
    if (endText.isEmpty()) {
        return std::nullopt;
    }
    // Any end text containing this word reads as a permanent subscription, and no date is shown.
    if (endText.contains(QStringLiteral("永久"))) {
        return chinese ? QStringLiteral("永久订阅") : QStringLiteral("Permanent subscription");
    }
    return (chinese ? QStringLiteral("订阅到 ") : QStringLiteral("Subscribed until ")) + endText;
}

}  // namespace halvane::ui
