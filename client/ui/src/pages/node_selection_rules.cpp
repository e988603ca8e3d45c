/*
 * Holds the rules behind node selection. They cover turning gateway list records into nodes,
 * finding the list inside two answer shapes, folding recommended nodes into the fetched list,
 * filtering by search text, grouping by subtitle and classifying flag strings. None of the
 * functions keeps state; each returns a new value built from its arguments.
 */
#include "pages/node_selection_rules.hpp"

#include <algorithm>
#include <map>

namespace halvane::ui {

namespace {

// The member's text form; absent and null read as the empty text.
std::optional<QString> textMember(const Json& record, const char* key) {
    auto it = record.find(key);
    // Absence is reported as none, not as empty text; orEmpty turns it into empty text where the
    // difference does not matter, while the alias check relies on it.
    if (it == record.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

QString preferOwn(const QString& own, const QString& fallback) { return own.isEmpty() ? fallback : own; }

}  // namespace

std::expected<NuvNode, QString> gatewayListNode(const Json& record) {
    if (!record.is_object()) {
        return std::unexpected(QStringLiteral("gateway record is not an object: ") + jsonToQString(record));
    }
    const QString region = orEmpty(textMember(record, "region"));
    const QString domain = orEmpty(textMember(record, "domain"));
    // An alias that is there but empty still wins over the name.
    const std::optional<QString> alias = textMember(record, "alias");
    const QString title = alias ? *alias : orEmpty(textMember(record, "name"));
    // The flag is always empty and recommended false here; mergeRecommended fills an empty flag
    // from a matching recommended node and sets the mark.
    return NuvNode{
        .id = orEmpty(textMember(record, "id")),
        .title = title,
        .subtitle = region,
        .detail = domain + QLatin1Char(':') + orEmpty(textMember(record, "gateway_port")),
        .flag = QString(),
        .gatewayLabel = title,
        .hub = region.isEmpty() ? QStringLiteral("Gateway") : region,
        .domain = domain,
        .recommended = false,
    };
}

const Json* findGatewayList(const std::optional<Json>& answer) {
    if (!answer || !answer->is_object()) {
        return nullptr;
    }
    // For {"data": {"data": [...]}} the inner member is returned. For {"data": [...]}, or an
    // object without an inner "data", it is the outer member. The pointer points into the answer
    // and is valid only while that answer lives.
    auto outer = answer->find("data");
    if (outer == answer->end()) {
        return nullptr;
    }
    if (outer->is_object()) {
        auto paged = outer->find("data");
        if (paged != outer->end()) {
            return &*paged;
        }
    }
    return &*outer;
}

QList<NuvNode> mergeRecommended(QList<NuvNode> fetched, const QList<NuvNode>& recommended) {
    auto findById = [](const QList<NuvNode>& nodes, const QString& id) {
        return std::find_if(nodes.begin(), nodes.end(), [&](const NuvNode& node) { return node.id == id; });
    };
    for (NuvNode& node : fetched) {
        // findById returns the first node with the id, so later duplicates in recommended are
        // never consulted.
        auto match = findById(recommended, node.id);
        if (match == recommended.end() || !match->recommended) {
            continue;
        }
        // Only empty fields are filled from the recommended node: a fetched title "Berlin" stays,
        // while an empty flag takes the recommended one.
        node = NuvNode{
            .id = node.id,
            .title = preferOwn(node.title, match->title),
            .subtitle = preferOwn(node.subtitle, match->subtitle),
            .detail = preferOwn(node.detail, match->detail),
            .flag = preferOwn(node.flag, match->flag),
            .gatewayLabel = preferOwn(node.gatewayLabel, match->gatewayLabel),
            .hub = preferOwn(node.hub, match->hub),
            .domain = preferOwn(node.domain, match->domain),
            .recommended = true,
        };
    }
    // Recommended nodes missing from the fetched list are prepended one at a time, so they end up
    // reversed: [A, B] gives [B, A, fetched...]. A node is added whether or not its recommended
    // mark is set.
    for (const NuvNode& node : recommended) {
        if (findById(fetched, node.id) == fetched.end()) {
            fetched.prepend(node);
        }
    }
    return fetched;
}

bool matchesSearch(const NuvNode& node, const QString& searchQuery) {
    if (searchQuery.isEmpty()) {
        return true;
    }
    // The match ignores case through toLower on both sides, so "BER" finds the title "Berlin"; an
    // empty query matches every node.
    const QString query = searchQuery.toLower();
    return node.title.toLower().contains(query) || node.subtitle.toLower().contains(query);
}

QList<NuvNode> matchingNodes(const QList<NuvNode>& nodes, const QString& searchQuery) {
    QList<NuvNode> matching;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(matching),
                 [&](const NuvNode& node) { return matchesSearch(node, searchQuery); });
    return matching;
}

QList<QList<NuvNode>> groupedBySubtitle(const QList<NuvNode>& nodes, const QString& searchQuery) {
    // QString's operator< compares UTF-16 code units, the plain character-code order.
    std::map<QString, QList<NuvNode>> groups;
    // Groups come out in key order, so subtitles "Tokyo", "Berlin" and "" give the groups "",
    // "Berlin", "Tokyo". Nodes keep their list order within each group.
    for (const NuvNode& node : matchingNodes(nodes, searchQuery)) {
        groups[node.subtitle].append(node);
    }
    QList<QList<NuvNode>> ordered;
    for (auto& [subtitle, group] : groups) {
        ordered.append(std::move(group));
    }
    return ordered;
}

FlagKind flagKind(const QString& flag) {
    if (flag.isEmpty()) {
        return FlagKind::none;
    }
    if (flag.startsWith(QLatin1String("http://")) || flag.startsWith(QLatin1String("https://"))) {
        return FlagKind::networkImage;
    }
    return flag.contains(QLatin1Char('/')) ? FlagKind::assetImage : FlagKind::text;
}

}  // namespace halvane::ui
