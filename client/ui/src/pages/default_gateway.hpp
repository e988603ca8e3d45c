#pragma once

#include <QString>
#include <expected>
#include <optional>

#include "models/json.hpp"
#include "models/nuv_node.hpp"

namespace halvane::ui {

// The gateway record inside the default-gateway answer's data: the object under "data" when there
// is one, else none.
std::optional<Json> defaultGatewayRecord(const Json& answerData);

// The account's default gateway as the recommended node. Unlike a gateway list entry, every value
// is taken in its text form, and the flag comes from "more"."thumbnail": a record without the
// object "more" cannot be read.
std::expected<NuvNode, QString> defaultGatewayNode(const Json& record);

}  // namespace halvane::ui
