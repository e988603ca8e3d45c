#pragma once

#include <QString>
#include <expected>

#include "models/json.hpp"

namespace halvane::ui {

// One gateway as the screens show it and as connect uses it.
struct NuvNode {
    QString id;            // the gateway's id at the web API; empty means "no node chosen"
    QString title;         // shown on the location card and in lists
    QString subtitle;      // second line: region or alias
    QString detail;        // "domain:port", sent as "gateway" to the local control service
    QString flag;          // emoji, asset path or image address; empty for none
    QString gatewayLabel;  // the gateway's name
    QString hub;           // region used to group nodes
    QString domain;        // the gateway's host alone; not part of the stored form
    bool recommended = false;

    // A gateway record of the web API. A member of the wrong kind makes the record unreadable.
    static std::expected<NuvNode, QString> fromJson(const Json& record);
    // The stored form written by toJson (without `domain`, which reads back empty).
    static std::expected<NuvNode, QString> fromStoredJson(const Json& stored);
    Json toJson() const;

    bool operator==(const NuvNode&) const = default;
};

// Stands for the absence of a chosen node.
inline const NuvNode kEmptyNuvNode{};

}  // namespace halvane::ui
