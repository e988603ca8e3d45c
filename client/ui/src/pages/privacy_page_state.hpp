#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <optional>

#include "pages/article/article_markup.hpp"

namespace halvane::ui {

class AppContext;
class AppRouter;
class TessmoorAppState;

// The state of the web article page PrivacyPage: one article of the web site (the privacy policy,
// the service agreement, the open-source components), loaded once by its id when the page opens.
// The page shows a spinner while loading, then the article's body or the failure's text.
//
// QML creates it inside the page with the page's `pageId`; tests build it on a frame of their own
// and call setUp().
class PrivacyPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString pageId MEMBER pageId_)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString bodyHtml READ bodyHtml NOTIFY changed)
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)

public:
    // The failure text when the answer carries no article body.
    static constexpr const char* kNoContent = "Exception: No content";

    explicit PrivacyPageState(QObject* parent = nullptr);
    PrivacyPageState(TessmoorAppState* frame, QString pageId, QObject* parent = nullptr);
    ~PrivacyPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    // initState: starts the load without waiting for it.
    void setUp();
    QCoro::Task<void> _loadContent();
    Q_INVOKABLE void dispose();
    bool isShown() const { return shown_; }

    // The back arrow: to the page below, or home when there is none.
    Q_INVOKABLE void goBack();

    const std::optional<QString>& postTitle() const { return postTitle_; }
    const std::optional<QString>& postContent() const { return postContent_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    bool isLoading() const { return isLoading_; }

    // The article's own title; "Privacy" (in every language) while there is none.
    QString title() const;
    // The page's style rules and the body written anew from the allowlist of article markup, for
    // the rich-text renderer, which finds nothing in it to load and lays it out in a moment; where
    // the body was too long for that, a line of the page's own says that the rest is left out.
    // Empty without a body.
    QString bodyHtml() const;
    // The body as the renderer lays it out, without its markup: what a screen reader reads.
    QString bodyText() const;
    bool failed() const { return errorText_.has_value(); }

signals:
    void changed();

private:
    QString errorTextOrEmpty() const { return errorText_.value_or(QString()); }
    void showArticle(std::optional<QString> title, QString content);
    void showFailure(QString text);

    QPointer<TessmoorAppState> frame_;
    AppContext* context_ = nullptr;
    bool shown_ = true;
    QString pageId_;

    std::optional<QString> postTitle_;
    std::optional<QString> postContent_;
    std::optional<RewrittenArticle> rewritten_;
    std::optional<QString> errorText_;
    bool isLoading_ = true;
};

// Shows the article with that id on top of the current page.
void showPrivacyPage(AppRouter& router, const QString& pageId);

}  // namespace halvane::ui
