/*
 * Turns gateway records of the web API, and the node's own stored form, into NuvNode values, and
 * writes that stored form back. Both readers go through a StrictReader, which treats a missing or
 * null member as empty text or false and records the first member of a wrong kind. finish then
 * returns that recorded error in place of the node. Reading goes on after an error, so the message
 * names only the first bad member.
 */
#include "models/nuv_node.hpp"

namespace halvane::ui {

namespace {

// Reads members of one record; the first member of a wrong kind is remembered and fails the read.
class StrictReader {
public:
    explicit StrictReader(const Json& object) : object_(object) {}

    QString text(const char* key) {
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) {
            return {};
        }
        if (!it->is_string()) {
            fail(key, "a text");
            return {};
        }
        return QString::fromStdString(it->get<std::string>());
    }

    bool boolean(const char* key) {
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) {
            return false;
        }
        if (!it->is_boolean()) {
            fail(key, "a boolean");
            return false;
        }
        return it->get<bool>();
    }

    const std::optional<QString>& error() const { return error_; }

private:
    // Only the first wrong member is kept: a numeric "id" followed by a text "recommended" reports
    // only that "id" is not a text.
    void fail(const char* key, const char* expected) {
        if (!error_) {
            error_ = QStringLiteral("member \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected));
        }
    }

    const Json& object_;
    std::optional<QString> error_;
};

std::expected<NuvNode, QString> finish(const StrictReader& reader, NuvNode node) {
    if (reader.error()) {
        return std::unexpected(*reader.error());
    }
    return node;
}

}  // namespace

std::expected<NuvNode, QString> NuvNode::fromJson(const Json& record) {
    if (!record.is_object()) {
        return std::unexpected(QStringLiteral("gateway record is not an object"));
    }
    StrictReader read(record);
    NuvNode node;
    node.id = read.text("id");
    node.title = read.text("name");
    node.subtitle = read.text("alias");
    node.domain = read.text("domain");
    // An absent port still leaves the colon: domain "d" with no "gateway_port" gives "d:". A
    // numeric port fails the whole read, since only text is taken.
    node.detail = node.domain + QLatin1Char(':') + read.text("gateway_port");
    node.flag = read.text("flag");
    // The label is the record's name, so title and gatewayLabel start out equal.
    node.gatewayLabel = node.title;
    node.hub = read.text("region");
    node.recommended = read.boolean("recommended");
    read.text("protocol");  // held to the same strictness as the others, then not used
    return finish(read, std::move(node));
}

std::expected<NuvNode, QString> NuvNode::fromStoredJson(const Json& stored) {
    if (!stored.is_object()) {
        return std::unexpected(QStringLiteral("stored node is not an object"));
    }
    StrictReader read(stored);
    NuvNode node;
    node.id = read.text("id");
    node.title = read.text("title");
    node.subtitle = read.text("subtitle");
    node.detail = read.text("detail");
    node.flag = read.text("flag");
    node.gatewayLabel = read.text("gatewayLabel");
    node.hub = read.text("hub");
    node.recommended = read.boolean("recommended");
    return finish(read, std::move(node));
}

// Writes every field but domain, so a round trip through fromStoredJson gives an empty domain; the
// ordered Json keeps the keys in the order written here.
Json NuvNode::toJson() const {
    Json stored = Json::object();
    stored["id"] = toUtf8(id);
    stored["title"] = toUtf8(title);
    stored["subtitle"] = toUtf8(subtitle);
    stored["detail"] = toUtf8(detail);
    stored["flag"] = toUtf8(flag);
    stored["gatewayLabel"] = toUtf8(gatewayLabel);
    stored["hub"] = toUtf8(hub);
    stored["recommended"] = recommended;
    return stored;
}

}  // namespace halvane::ui
