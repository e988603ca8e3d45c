/*
 * Reads the default-gateway answer in two steps: defaultGatewayRecord picks the object under
 * "data", then defaultGatewayNode builds the recommended node from it. Every member goes through
 * its text form, so numbers and strings both come out as text.
 */
#include "pages/default_gateway.hpp"

namespace halvane::ui {

namespace {

// The member's text form; absent or null reads as `fallback`.
QString textOf(const Json& record, const char* key, const QString& fallback = {}) {
    const auto member = record.find(key);
    // Absent and null are treated alike, so a null "name" still yields "Unknown".
    if (member == record.end() || member->is_null()) {
        return fallback;
    }
    return jsonTextForm(*member);
}

}  // namespace

std::optional<Json> defaultGatewayRecord(const Json& answerData) {
    if (!answerData.is_object()) {
        return std::nullopt;
    }
    const auto record = answerData.find("data");
    if (record == answerData.end() || !record->is_object()) {
        return std::nullopt;
    }
    return *record;
}

std::expected<NuvNode, QString> defaultGatewayNode(const Json& record) {
    const auto more = record.find("more");
    if (more == record.end() || !more->is_object()) {
        return std::unexpected(QStringLiteral("the default gateway record has no object \"more\""));
    }
    const QString unknown = QStringLiteral("Unknown");
    const QString region = textOf(record, "region");
    // With domain "gw.example" and gateway_port 443, detail is "gw.example:443"; a missing port
    // still leaves the colon, "gw.example:".
    return NuvNode{
        .id = textOf(record, "id"),
        .title = textOf(record, "name", unknown),
        .subtitle = region,
        .detail = textOf(record, "domain") + QLatin1Char(':') + textOf(record, "gateway_port"),
        .flag = textOf(*more, "thumbnail"),
        .gatewayLabel = textOf(record, "name", unknown),
        .hub = region.isEmpty() ? QStringLiteral("Gateway") : region,
        .domain = textOf(record, "domain"),
        .recommended = true,
    };
}

}  // namespace halvane::ui
