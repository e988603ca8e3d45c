/*
 * Loads one web article by its page id and turns the answer into the state the page binds to. QML
 * reaches setUp through componentComplete, which first picks up the frame and context; tests use
 * the three-argument constructor and call setUp themselves. _loadContent fetches through the web
 * API and, if the state still exists and is shown, hands either the article or a failure text to
 * showArticle or showFailure. Both of those clear isLoading and emit changed. bodyHtml builds
 * markup from the article rewritten at load time, and bodyText reduces that markup to plain text;
 * dispose, also run by the destructor, keeps a late answer from being applied.
 */
#include "pages/privacy_page_state.hpp"

#include <QTextDocument>

#include "app.hpp"
#include "l10n/app_localizations.hpp"
#include "pages/article/article_page_markup.hpp"
#include "models/json.hpp"
#include "router/app_router.hpp"
#include "api/api_service.hpp"
#include "router/navigation.hpp"

namespace halvane::ui {

namespace {

// The QPointer turns null if the object was destroyed during a wait, so it is tested before
// isShown is called through it.
bool stillShown(const QPointer<PrivacyPageState>& self) { return self && self->isShown(); }

// A missing member and a JSON null both give no value; any other value is passed to jsonTextForm
// for its text.
std::optional<QString> textMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return jsonTextForm(*it);
}

struct Article {
    std::optional<QString> title;
    QString content;
};

// The article in an answer: in its member "data", or at its top level when it has no such member.
std::optional<Article> articleIn(const ApiResponse& response) {
    // A failed answer, an answer without data and data that is JSON null all count as no article.
    if (!response.ok || !response.data || response.data->is_null()) {
        return std::nullopt;
    }
    // For example {"data": {"post_content": "x"}} gives the inner object, while {"post_content":
    // "x"} is taken as the article itself.
    const Json* article = &*response.data;
    if (article->is_object()) {
        if (auto inner = article->find("data"); inner != article->end()) {
            article = &*inner;
        }
    }
    // A "data" member that is not an object, or a top level that is an array or a scalar, gives no
    // article.
    if (!article->is_object()) {
        return std::nullopt;
    }
    std::optional<QString> content = textMember(*article, "post_content");
    // A title without a body is no article: the page keeps its fallback title with the failure.
    if (!content || content->isEmpty()) {
        return std::nullopt;
    }
    // The title may stay empty, in which case title() falls back to "Privacy".
    return Article{textMember(*article, "post_title"), std::move(*content)};
}

}  // namespace

// Frame and context stay unset until componentComplete fills them in.
PrivacyPageState::PrivacyPageState(QObject* parent) : QObject(parent) {}

// The context is taken at construction here, since no componentComplete will follow.
PrivacyPageState::PrivacyPageState(TessmoorAppState* frame, QString pageId, QObject* parent)
    : QObject(parent), frame_(frame), context_(&AppContext::current()), pageId_(std::move(pageId)) {}

PrivacyPageState::~PrivacyPageState() { dispose(); }

// QML assigns the declared properties before componentComplete, so pageId_ already holds the
// page's id when setUp starts the load.
void PrivacyPageState::componentComplete() {
    frame_ = TessmoorAppState::of(this);
    context_ = &AppContext::current();
    setUp();
}

// The task is not awaited: this returns at the fetch's first suspension, and the rest runs when
// the answer arrives.
void PrivacyPageState::setUp() { _loadContent(); }

void PrivacyPageState::dispose() { shown_ = false; }

QCoro::Task<void> PrivacyPageState::_loadContent() {
    // Taken before the co_await, because the object may be destroyed while the fetch is under way.
    QPointer<PrivacyPageState> self(this);
    const ApiService api = ApiService::web(*context_);
    const ApiResult result = co_await api.webFetchPageReadById(pageId_);
    if (!stillShown(self)) {
        co_return;
    }
    // A transport or API error shows its own text as the failure.
    if (!result) {
        showFailure(result.error().toString());
        co_return;
    }
    std::optional<Article> article = articleIn(*result);
    if (!article) {
        showFailure(QString::fromLatin1(kNoContent));
        co_return;
    }
    showArticle(std::move(article->title), std::move(article->content));
}

void PrivacyPageState::showArticle(std::optional<QString> title, QString content) {
    postTitle_ = std::move(title);
    postContent_ = std::move(content);
    rewritten_ = rewrittenArticle(*postContent_);  // once: the markup is read on every binding
    // The spinner goes away only after both the raw content and its rewritten form are in place,
    // so bindings never see a body without markup.
    isLoading_ = false;
    emit changed();
}

// postTitle_ is left untouched, so after a failure the page still shows the fallback title.
void PrivacyPageState::showFailure(QString text) {
    errorText_ = std::move(text);
    isLoading_ = false;
    emit changed();
}

QString PrivacyPageState::title() const { return postTitle_.value_or(QStringLiteral("Privacy")); }

// Without a frame (a test on no frame, or a frame already gone), a static US-English localization
// supplies the cut-off line; it is built on the first such call and kept.
QString PrivacyPageState::bodyHtml() const {
    if (!rewritten_) {
        return QString();
    }
    static const AppLocalizations english(QLocale(QLocale::English, QLocale::UnitedStates));
    const AppLocalizations& strings = frame_ ? frame_->localizations() : english;
    return articlePageMarkup(*rewritten_, strings.articleCut());
}

// A fresh QTextDocument parses the markup on every read; nothing is cached here.
QString PrivacyPageState::bodyText() const {
    QTextDocument document;
    document.setHtml(bodyHtml());
    return document.toPlainText();
}

// With no frame there is no router, so the arrow does nothing.
void PrivacyPageState::goBack() {
    if (frame_) {
        maybePopOrGoHome(*frame_->router());
    }
}

// The id goes in as the page's initial "pageId" property.
void showPrivacyPage(AppRouter& router, const QString& pageId) {
    router.push(pageUrl(QStringLiteral("PrivacyPage.qml")), {{QStringLiteral("pageId"), pageId}});
}

}  // namespace halvane::ui
