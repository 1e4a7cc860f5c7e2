/*
 * Hosts the score page and runs scripts on it: PageEvaluator keeps each script's callback in
 * pending_ under an id until runJavaScript answers, and the page's load and renderer signals
 * switch it between accepting and failing scripts. A renderer end also fails the waiting scripts
 * and reports score-cleared through the navigating handler; navigation requests go through the
 * guard.
 */
#include "practice/ScorePage.h"

#include "practice/CallbackScriptEvaluator.h"
#include "utilities/Log.h"

#include <QPointer>

#include <map>

namespace Clavern {

namespace {

class PageEvaluator final : public CallbackScriptEvaluator, public std::enable_shared_from_this<PageEvaluator> {
public:
    explicit PageEvaluator(QWebEnginePage* page) : page_(page) {}

    // Fails every script still waiting and, until the page loads again,
    // every new one: a dead renderer answers nothing.
    void RendererEnded() {
        alive_ = false;
        FailPending();
    }
    void RendererStarted() { alive_ = true; }
    void FailPending() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& [id, done] : pending) done(QVariant());
    }

protected:
    void Start(const QString& script, Done done) override {
        // page_ is a QPointer and is null once the page is destroyed.
        if (!page_ || !alive_) {
            done(QVariant());
            return;
        }
        const int id = ++nextId_;
        pending_.emplace(id, std::move(done));
        // QtWebEngine calls back with no answer when the page goes away
        // first, which may be after this evaluator is gone.
        page_->runJavaScript(script, [weak = weak_from_this(), id](const QVariant& answer) {
            const auto self = weak.lock();
            if (!self) return;
            const auto it = self->pending_.find(id);
            if (it == self->pending_.end()) return; // failed already
            auto finish = std::move(it->second);
            self->pending_.erase(it);
            finish(answer);
        });
    }

private:
    QPointer<QWebEnginePage> page_;
    bool alive_ = true;
    int nextId_ = 0;
    std::map<int, Done> pending_;
};

} // namespace

ScorePage::ScorePage(QObject* parent)
    : QWebEnginePage(parent), evaluator_(std::make_shared<PageEvaluator>(this)) {
    // The lambdas capture the raw pointer; they are connected with this page as context, and
    // evaluator_ keeps the evaluator alive at least as long as the page.
    auto* evaluator = static_cast<PageEvaluator*>(evaluator_.get());
    // A new load means a renderer again, so scripts are accepted again.
    connect(this, &QWebEnginePage::loadStarted, this, [evaluator] { evaluator->RendererStarted(); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this, evaluator](RenderProcessTerminationStatus status) {
        qCWarning(lcScore) << "score view: the page's renderer ended" << status;
        evaluator->RendererEnded();
        // The score is gone with it.
        ScoreNavigatingArgs args{ScoreSignals::AddressOf(ScoreSignal::ScoreCleared), false};
        if (navigating_) navigating_(args);
    });
}

// Answers every waiting script with no answer and refuses new ones, so no awaiting task is left
// waiting when the page goes.
ScorePage::~ScorePage() { static_cast<PageEvaluator*>(evaluator_.get())->RendererEnded(); }

QUrl ScorePage::PageUrl() { return QUrl(QStringLiteral("qrc:/clavern/practice/score.html")); }

void ScorePage::LoadScorePage() {
    // The expected load is registered before setUrl, whose navigation comes back through
    // acceptNavigationRequest.
    guard_.ExpectPageLoad(PageUrl());
    setUrl(PageUrl());
}

bool ScorePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return guard_.Decide(url, isMainFrame, navigating_, [this, url] { emit navigationRefused(url); });
}

void ScorePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
    // Errors are logged as warnings with their source and line; other levels go to debug output
    // with the message only.
    if (level == ErrorMessageLevel)
        qCWarning(lcScore).noquote() << "score page:" << message << "(" << source << line << ")";
    else
        qCDebug(lcScore).noquote() << "score page:" << message;
}

} // namespace Clavern
