#pragma once

#include <QList>
#include <QString>
#include <expected>
#include <optional>

#include "models/json.hpp"
#include "models/nuv_node.hpp"

namespace halvane::ui {

// What the node selection screen makes of the web API's gateway list and of the nodes the main
// screen hands it: pure functions, so that every rule is checked without a screen.

// A gateway list record as the selection lists show it. Unlike the recent-nodes reader, every value
// is taken in its text form and the alias is the title; a record that is not an object is a failure
// (with its text form).
std::expected<NuvNode, QString> gatewayListNode(const Json& record);

// The list inside a gateway list answer: the paged form ("data"."data") when the answer's "data"
// is an object holding "data", else the answer's own "data". Null when the answer holds neither
// (the caller then checks the kind).
const Json* findGatewayList(const std::optional<Json>& answer);

// The fetched nodes with the recommended ones merged in: a fetched node with the id of a node marked
// recommended keeps its own non-empty texts, takes the rest from that node and is marked too; a
// recommended node that the list lacks goes to the front (so several end up in reverse order).
QList<NuvNode> mergeRecommended(QList<NuvNode> fetched, const QList<NuvNode>& recommended);

// Whether a node's title or subtitle contains the search text, both in lower case. The search text
// is not trimmed: a blank typed is a blank that must be there.
bool matchesSearch(const NuvNode& node, const QString& searchQuery);

QList<NuvNode> matchingNodes(const QList<NuvNode>& nodes, const QString& searchQuery);

// The matching nodes grouped by subtitle: groups in character-code order of the subtitle (the empty
// one first), nodes within a group in list order.
QList<QList<NuvNode>> groupedBySubtitle(const QList<NuvNode>& nodes, const QString& searchQuery);

// How a tile shows a node's flag.
enum class FlagKind { none, networkImage, assetImage, text };
FlagKind flagKind(const QString& flag);

}  // namespace halvane::ui
