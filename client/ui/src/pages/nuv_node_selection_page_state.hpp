#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "models/nuv_node.hpp"
#include "pages/node_list_model.hpp"

namespace halvane::ui {

class AppContext;
class AppLocalizations;
class AppRouter;
class TessmoorAppState;

// The state of the node selection screen NuvNodeSelectionPage: the gateway list loaded once from
// the web API and merged with the recommended nodes, the search text, the chosen tab, and the tiles
// the chosen tab shows. The screen closes with the clicked node as its result, or without one
// through its back row.
//
// QML creates it inside the page with the page's three parameters; tests build it on a frame of
// their own and call setUp().
class NuvNodeSelectionPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // The page's parameters: lists of NuvNode and one NuvNode, as the router hands them over.
    Q_PROPERTY(QVariant recommendedNodes WRITE setRecommendedNodes READ recommendedNodesValue)
    Q_PROPERTY(QVariant recentNodes WRITE setRecentNodes READ recentNodesValue)
    Q_PROPERTY(QVariant selectedNode WRITE setSelectedNode READ selectedNodeValue)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString tabLabel READ tabLabel NOTIFY tabChanged)
    Q_PROPERTY(QString chosenTabLabel READ chosenTabLabel NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY tabChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QObject* nodes READ nodesObject CONSTANT)

public:
    explicit NuvNodeSelectionPageState(QObject* parent = nullptr);
    NuvNodeSelectionPageState(TessmoorAppState* frame, QList<NuvNode> recommendedNodes, QList<NuvNode> recentNodes,
                              NuvNode selectedNode, QObject* parent = nullptr);
    ~NuvNodeSelectionPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    // initState: all nodes are the recommended ones until the gateway list arrives, whose load
    // starts here and is not awaited.
    void setUp();
    QCoro::Task<void> _fetchGateways();
    // The screen has gone: nothing still under way may change it.
    Q_INVOKABLE void dispose();
    bool isShown() const { return shown_; }

    void setSearchQuery(const QString& query);
    Q_INVOKABLE void chooseTab(const QString& label);
    // A click on the tile in that row of `nodes`: the screen closes with its node.
    Q_INVOKABLE void _handleSelect(int row);
    // The back row: the screen closes without a result.
    Q_INVOKABLE void goBack();

    QString searchQuery() const { return searchQuery_; }
    QString tabLabel() const { return tabLabel_; }
    // The label of the tab drawn as chosen: the empty label stands for "Recommended".
    QString chosenTabLabel() const;
    QStringList tabLabels() const;
    bool isLoading() const { return isLoading_; }
    const QList<NuvNode>& allNodes() const { return allNodes_; }
    NodeListModel& nodes() { return nodes_; }

signals:
    void searchQueryChanged();
    void tabChanged();
    void isLoadingChanged();

private:
    void setRecommendedNodes(const QVariant& nodes) { recommendedNodes_ = nodes.value<QList<NuvNode>>(); }
    void setRecentNodes(const QVariant& nodes) { recentNodes_ = nodes.value<QList<NuvNode>>(); }
    void setSelectedNode(const QVariant& node) { selectedNode_ = node.value<NuvNode>(); }
    QVariant recommendedNodesValue() const { return QVariant::fromValue(recommendedNodes_); }
    QVariant recentNodesValue() const { return QVariant::fromValue(recentNodes_); }
    QVariant selectedNodeValue() const { return QVariant::fromValue(selectedNode_); }
    QObject* nodesObject() { return &nodes_; }

    void setLoading(bool loading);
    void showFailure(const QString& text);
    // Fills `nodes` with what the chosen tab shows.
    void redraw();
    void closePage(const QVariant& result);
    const AppLocalizations& strings() const;

    QPointer<TessmoorAppState> frame_;
    AppContext* context_ = nullptr;
    bool shown_ = true;

    QList<NuvNode> recommendedNodes_;
    QList<NuvNode> recentNodes_;
    NuvNode selectedNode_;

    QString searchQuery_;
    QString tabLabel_;
    QList<NuvNode> allNodes_;
    bool isLoading_ = false;
    NodeListModel nodes_;
};

// Opens the node selection screen on top of the current page and completes with the node it was
// closed with, or none when it was left through its back row or dropped with the stack.
QCoro::Task<std::optional<NuvNode>> showNodeSelectionPage(AppRouter& router, QList<NuvNode> recommendedNodes,
                                                          QList<NuvNode> recentNodes, NuvNode selectedNode);

}  // namespace halvane::ui
