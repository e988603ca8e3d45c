#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "models/nuv_node.hpp"

namespace halvane::ui {

// The tiles of one node list as the selection screen shows them: either a flat list with a thin
// line between tiles, or groups one after another with a gap between them. The QML list only draws
// the rows; which node is where, its flag's kind and the gaps are decided here.
class NodeListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        FlagRole,
        FlagKindRole,    // "none", "network", "asset" or "text"
        FlagSourceRole,  // the image's address for the two image kinds
        RecommendedRole,
        HighlightedRole,
        TopGapRole,
        BottomGapRole,
        SeparatorBelowRole,
    };

    // The gaps around groups, in logical pixels.
    static constexpr int kFirstGroupTopGap = 8;
    static constexpr int kGroupGap = 4;
    static constexpr int kLastGroupBottomGap = 12;

    struct Row {
        NuvNode node;
        int topGap = 0;
        int bottomGap = 0;
        bool separatorBelow = false;
    };

    explicit NodeListModel(QObject* parent = nullptr);

    void showFlat(const QList<NuvNode>& nodes);
    void showGroups(const QList<QList<NuvNode>>& groups);
    // Tiles of nodes with this id are highlighted (an empty id highlights nodes with an empty id).
    void setHighlightedId(const QString& id);

    int count() const { return static_cast<int>(rows_.size()); }
    const QList<Row>& rows() const { return rows_; }
    const NuvNode& nodeAt(int row) const { return rows_.at(row).node; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void replaceRows(QList<Row> rows);

    QList<Row> rows_;
    QString highlightedId_;
};

}  // namespace halvane::ui
