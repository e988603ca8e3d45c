/*
 * Drives the node selection screen. On construction or QML completion it takes the recommended,
 * recent and selected nodes, shows the recommended ones at once and starts one gateway list fetch
 * whose merged result replaces allNodes_. Every change of search text, tab or language goes
 * through redraw(), which fills the list model from allNodes_ or the recent nodes according to the
 * chosen tab label. A tile click or the back row ends in closePage(), which pops the router once
 * with a node or an empty QVariant. showNodeSelectionPage() awaits that result and turns anything
 * that is not a NuvNode into none.
 */
#include "pages/nuv_node_selection_page_state.hpp"

#include "app.hpp"
#include "pages/node_selection_rules.hpp"
#include "router/app_router.hpp"
#include "api/api_service.hpp"
#include "widgets/messenger.hpp"

namespace halvane::ui {

namespace {

// Both load-failure texts are Chinese whatever the language.
const QString kLoadFailedPrefix = QStringLiteral("获取网关失败: ");
const QString kLoadErrorPrefix = QStringLiteral("获取网关出错: ");

// A deleted state leaves the QPointer null. A closed or disposed one keeps it but has shown_
// false. In either case work that resumes after an await must stop.
bool stillShown(const QPointer<NuvNodeSelectionPageState>& self) { return self && self->isShown(); }

// The converted list, or the text of the first element that is not a record.
std::expected<QList<NuvNode>, QString> convertedNodes(const Json& list) {
    QList<NuvNode> nodes;
    for (const Json& record : list) {
        auto node = gatewayListNode(record);
        if (!node) {
            // All or nothing: if the third of five records is not an object, the two already
            // converted are dropped and the page keeps the nodes it had.
            return std::unexpected(node.error());
        }
        nodes.append(std::move(*node));
    }
    return nodes;
}

}  // namespace

// The QML path: frame_ and context_ stay null here and are filled in componentComplete() before
// setUp() runs.
NuvNodeSelectionPageState::NuvNodeSelectionPageState(QObject* parent) : QObject(parent) {}

NuvNodeSelectionPageState::NuvNodeSelectionPageState(TessmoorAppState* frame, QList<NuvNode> recommendedNodes,
                                                     QList<NuvNode> recentNodes, NuvNode selectedNode,
                                                     QObject* parent)
    : QObject(parent),
      frame_(frame),
      context_(&AppContext::current()),
      recommendedNodes_(std::move(recommendedNodes)),
      recentNodes_(std::move(recentNodes)),
      selectedNode_(std::move(selectedNode)) {}

NuvNodeSelectionPageState::~NuvNodeSelectionPageState() { dispose(); }

void NuvNodeSelectionPageState::componentComplete() {
    // QQmlParserStatus calls this after QML has assigned the declared properties, so setUp()
    // already sees the three page parameters.
    frame_ = TessmoorAppState::of(this);
    context_ = &AppContext::current();
    setUp();
    // The labels were first read before the frame was known.
    emit tabChanged();
}

void NuvNodeSelectionPageState::setUp() {
    // Without a frame there is no locale signal, and strings() falls back to its English labels.
    if (frame_) {
        // The labels follow the language; a chosen label of the other language then matches no tab.
        connect(frame_, &TessmoorAppState::localeChanged, this, [this] {
            emit tabChanged();
            redraw();
        });
    }
    // These are shown until the fetch succeeds; after a failed or empty fetch they stay.
    allNodes_ = recommendedNodes_;
    nodes_.setHighlightedId(selectedNode_.id);
    redraw();
    // Not awaited: setUp() returns at the fetch's first suspension, and the task finishes on its
    // own.
    _fetchGateways();
}

void NuvNodeSelectionPageState::dispose() { shown_ = false; }

QCoro::Task<void> NuvNodeSelectionPageState::_fetchGateways() {
    QPointer<NuvNodeSelectionPageState> self(this);
    setLoading(true);
    const ApiService api = ApiService::web(*context_);
    const ApiResult result = co_await api.webFetchGateways();
    // A page disposed during the request returns here without clearing isLoading or redrawing.
    if (!stillShown(self)) {
        co_return;
    }
    if (!result) {
        showFailure(kLoadErrorPrefix + result.error().toString());
    } else if (!result->ok) {
        // The text falls back from the answer's error to its status, then to empty, so a failed
        // answer with neither shows the bare prefix.
        showFailure(kLoadFailedPrefix + result->error.value_or(result->status.value_or(QString())));
    } else if (const Json* list = findGatewayList(result->data); list && list->is_array()) {
        // The answer's "code" is not looked at: a failure code comes without a list.
        auto fetched = convertedNodes(*list);
        if (fetched) {
            allNodes_ = mergeRecommended(std::move(*fetched), recommendedNodes_);
        } else {
            showFailure(kLoadErrorPrefix + fetched.error());
        }
    }
    setLoading(false);
    redraw();
}

void NuvNodeSelectionPageState::setLoading(bool loading) {
    // Emits only on a real change, so QML bindings are not woken for repeated values.
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void NuvNodeSelectionPageState::showFailure(const QString& text) {
    // Without a frame a failure is only reflected by the unchanged list.
    if (frame_) {
        frame_->messenger().showBar(MessageBar::plain(text));
    }
}

void NuvNodeSelectionPageState::setSearchQuery(const QString& query) {
    // Setting the same text again neither emits nor redraws.
    if (searchQuery_ == query) {
        return;
    }
    searchQuery_ = query;
    emit searchQueryChanged();
    redraw();
}

void NuvNodeSelectionPageState::chooseTab(const QString& label) {
    // No equality check: choosing the current tab still redraws. A label that matches no tab makes
    // redraw() show an empty list.
    tabLabel_ = label;
    emit tabChanged();
    redraw();
}

QString NuvNodeSelectionPageState::chosenTabLabel() const {
    // Compared with the current language's label, so the empty default keeps matching after a
    // language change.
    return tabLabel_.isEmpty() ? strings().nodeSelectionTabRecommended() : tabLabel_;
}

QStringList NuvNodeSelectionPageState::tabLabels() const {
    return {strings().nodeSelectionTabRecommended(), strings().nodeSelectionTabAll(),
            strings().nodeSelectionTabRecent()};
}

void NuvNodeSelectionPageState::redraw() {
    const QString tab = chosenTabLabel();
    if (tab == strings().nodeSelectionTabRecommended()) {
        QList<NuvNode> recommended;
        // The search filter runs before the recommended filter, and allNodes_ order is kept.
        for (const NuvNode& node : matchingNodes(allNodes_, searchQuery_)) {
            if (node.recommended) {
                recommended.append(node);
            }
        }
        nodes_.showFlat(recommended);
    } else if (tab == strings().nodeSelectionTabAll()) {
        nodes_.showGroups(groupedBySubtitle(allNodes_, searchQuery_));
    } else if (tab == strings().nodeSelectionTabRecent()) {
        // The Recent tab reads recentNodes_, never the fetched list.
        nodes_.showFlat(matchingNodes(recentNodes_, searchQuery_));
    } else {
        nodes_.showFlat({});
    }
}

void NuvNodeSelectionPageState::_handleSelect(int row) {
    // A row outside the model, such as -1, is ignored rather than closing the page.
    if (row >= 0 && row < nodes_.count()) {
        closePage(QVariant::fromValue(nodes_.nodeAt(row)));
    }
}

void NuvNodeSelectionPageState::goBack() { closePage(QVariant()); }

void NuvNodeSelectionPageState::closePage(const QVariant& result) {
    // Only the first click closes: the page stays on screen while it slides away, and a second click
    // must not close the page beneath it.
    if (!std::exchange(shown_, false)) {
        return;
    }
    if (frame_) {
        frame_->router()->maybePop(result);
    }
}

const AppLocalizations& NuvNodeSelectionPageState::strings() const {
    // Built once on first use and used whenever frame_ is null, for instance in tests or after the
    // frame has been destroyed.
    static const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedStates));
    return frame_ ? frame_->localizations() : english;
}

QCoro::Task<std::optional<NuvNode>> showNodeSelectionPage(AppRouter& router, QList<NuvNode> recommendedNodes,
                                                          QList<NuvNode> recentNodes, NuvNode selectedNode) {
    // The keys are the names of the state's three parameter properties.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("recommendedNodes"), QVariant::fromValue(recommendedNodes));
    parameters.insert(QStringLiteral("recentNodes"), QVariant::fromValue(recentNodes));
    parameters.insert(QStringLiteral("selectedNode"), QVariant::fromValue(selectedNode));
    const QVariant result =
        co_await router.pushForResult(pageUrl(QStringLiteral("NuvNodeSelectionPage.qml")), std::move(parameters));
    // The back row closes with an empty QVariant, whose type is not NuvNode, so it becomes none,
    // like any other foreign value.
    if (result.metaType() != QMetaType::fromType<NuvNode>()) {
        co_return std::nullopt;
    }
    co_return result.value<NuvNode>();
}

}  // namespace halvane::ui
