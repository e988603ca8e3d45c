/*
 * Holds the node list's rows for QML and works out each row's layout marks. showFlat and
 * showGroups each rebuild the whole row list and reset the model. setHighlightedId only
 * re-announces one role, because the highlight is compared against each row's id when it is read.
 * For that reason it survives a later row replacement.
 */
#include "pages/node_list_model.hpp"

#include <QUrl>

#include "pages/flag_image.hpp"
#include "pages/node_selection_rules.hpp"

namespace halvane::ui {

NodeListModel::NodeListModel(QObject* parent) : QAbstractListModel(parent) {}

void NodeListModel::showFlat(const QList<NuvNode>& nodes) {
    QList<Row> rows;
    for (const NuvNode& node : nodes) {
        // Every row gets a separator except the last: three nodes give true, true, false. An empty
        // list stays empty.
        rows.append(Row{.node = node, .separatorBelow = true});
    }
    if (!rows.isEmpty()) {
        rows.last().separatorBelow = false;
    }
    replaceRows(std::move(rows));
}

void NodeListModel::showGroups(const QList<QList<NuvNode>>& groups) {
    QList<Row> rows;
    for (qsizetype group = 0; group < groups.size(); ++group) {
        const QList<NuvNode>& nodes = groups[group];
        for (qsizetype index = 0; index < nodes.size(); ++index) {
            Row row{.node = nodes[index]};
            // For groups of sizes 2 and 1, the rows get (top 8, bottom 0), (0, 4) and (4, 12). A
            // one-node group carries both gaps on one row. An empty group adds no rows, so a group
            // after an empty first one opens with kGroupGap.
            if (index == 0) {
                row.topGap = group == 0 ? kFirstGroupTopGap : kGroupGap;
            }
            if (index == nodes.size() - 1) {
                row.bottomGap = group == groups.size() - 1 ? kLastGroupBottomGap : kGroupGap;
            }
            rows.append(std::move(row));
        }
    }
    replaceRows(std::move(rows));
}

void NodeListModel::setHighlightedId(const QString& id) {
    highlightedId_ = id;
    if (!rows_.isEmpty()) {
        // The whole range is announced because any row's match may have changed; only the
        // highlighted role is named, so other roles are not re-read.
        emit dataChanged(index(0), index(count() - 1), {HighlightedRole});
    }
}

void NodeListModel::replaceRows(QList<Row> rows) {
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // The reset already tells views of the new contents; countChanged is sent only when the size
    // differs.
    if (before != count()) {
        emit countChanged();
    }
}

// A valid parent asks for children, and rows of a flat list have none.
int NodeListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    // Out-of-range or invalid indexes yield an empty variant instead of reading past rows_.
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const Row& row = rows_[index.row()];
    switch (role) {
        // Plain views that ask for the display role get the title.
        case Qt::DisplayRole:
        case TitleRole:
            return row.node.title;
        case SubtitleRole:
            return row.node.subtitle;
        case FlagRole:
            return row.node.flag;
        case FlagKindRole:
            return flagKindName(flagKind(row.node.flag));
        case FlagSourceRole:
            return flagSource(row.node.flag);
        case RecommendedRole:
            return row.node.recommended;
        case HighlightedRole:
            return row.node.id == highlightedId_;
        case TopGapRole:
            return row.topGap;
        case BottomGapRole:
            return row.bottomGap;
        case SeparatorBelowRole:
            return row.separatorBelow;
        default:
            return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {FlagRole, "flag"},
        {FlagKindRole, "flagKind"},
        {FlagSourceRole, "flagSource"},
        {RecommendedRole, "recommended"},
        {HighlightedRole, "highlighted"},
        {TopGapRole, "topGap"},
        {BottomGapRole, "bottomGap"},
        {SeparatorBelowRole, "separatorBelow"},
    };
}

}  // namespace halvane::ui
