// The main screen's choice of location: the node selection screen opened over it with the
// recommended and recent nodes, and the chosen node taken over as the selected one.

#include <QDebug>
#include <utility>

#include "app.hpp"
#include "pages/nuv_node_selection_page_state.hpp"
#include "pages/nuv_page_state.hpp"

namespace halvane::ui {

namespace {

constexpr qsizetype kMaxRecentNodes = 3;

bool stillShown(const QPointer<NuvPageState>& self) { return self && self->isShown(); }

// The account's connected gateways in an answer: its data as an array, or the array in its member
// "data". Records that cannot be read are skipped.
QList<NuvNode> connectedGateways(const ApiResponse& response) {
    if (!response.ok || !response.data) {
        return {};
    }
    const Json* list = &*response.data;
    if (list->is_object()) {
        auto inner = list->find("data");
        if (inner == list->end()) {
            return {};
        }
        list = &*inner;
    }
    QList<NuvNode> nodes;
    if (!list->is_array()) {
        return nodes;
    }
    for (const Json& record : *list) {
        if (!record.is_object()) {
            continue;
        }
        if (auto node = NuvNode::fromJson(record)) {
            nodes.append(std::move(*node));
        }
    }
    return nodes;
}

}  // namespace

QCoro::Task<std::optional<NuvNode>> NuvPageState::_showNodeSelectionPage() {
    QPointer<NuvPageState> self(this);
    QList<NuvNode> recommended;
    if (!_defaultNode.id.isEmpty()) {
        recommended.prepend(_defaultNode);
    }

    const int askedOver = topPageId();
    const ApiService web = ApiService::web(*context_);
    const ApiResult connected = co_await web.webFetchConnectedGateway(_selectedNode.id);
    QList<NuvNode> recent;
    if (connected) {
        recent = connectedGateways(*connected);
    } else {
        qDebug().noquote() << QStringLiteral("webFetchConnectedGateway error: ") + connected.error().toString();
    }

    // The answer may come seconds after the tap; a user who has opened another page or a dialog
    // since keeps it.
    if (!stillShown(self) || !frame_ || !userStillOn(askedOver)) {
        co_return std::nullopt;
    }
    if (recent.isEmpty()) {
        recent = recentNodes_;
    }
    co_return co_await showNodeSelectionPage(*frame_->router(), std::move(recommended), std::move(recent),
                                             _selectedNode);
}

QCoro::Task<void> NuvPageState::_showLocationDialog() {
    // The page opens only once the recent nodes have arrived; a second tap meanwhile must not put a
    // second selection above the first.
    if (std::exchange(selectingNode_, true)) {
        co_return;
    }
    QPointer<NuvPageState> self(this);
    const std::optional<NuvNode> chosen = co_await _showNodeSelectionPage();
    if (!self) {
        co_return;
    }
    selectingNode_ = false;
    if (!chosen || !stillShown(self)) {
        co_return;
    }
    _selectedNode = *chosen;
    recentNodes_.removeIf([&](const NuvNode& node) { return node.id == chosen->id; });
    recentNodes_.prepend(*chosen);
    if (recentNodes_.size() > kMaxRecentNodes) {
        recentNodes_.removeLast();
    }
    emit selectedNodeChanged();
}

}  // namespace halvane::ui
