/*
 * Runs scripts through a QML view by id: the evaluator's Start goes to Request, which files the
 * callback in pending_ and emits scriptRequested; the view answers through completeScript, which
 * takes the callback out by id and calls it. A renderer end and destruction answer every waiting
 * callback with a null QVariant.
 */
#include "practice/QmlScorePageHost.h"

#include "practice/CallbackScriptEvaluator.h"
#include "practice/ScorePage.h"
#include "utilities/Log.h"

#include <QPointer>

namespace Clavern {

class QmlPageEvaluator final : public CallbackScriptEvaluator {
public:
    explicit QmlPageEvaluator(QmlScorePageHost* host) : host_(host) {}

protected:
    void Start(const QString& script, Done done) override {
        // The QPointer is null once the host is destroyed; the script then gets no answer at once.
        if (!host_) {
            done(QVariant());
            return;
        }
        host_->Request(script, std::move(done));
    }

private:
    QPointer<QmlScorePageHost> host_;
};

QmlScorePageHost::QmlScorePageHost(QObject* parent)
    : QObject(parent), evaluator_(std::make_shared<QmlPageEvaluator>(this)) {}

QmlScorePageHost::~QmlScorePageHost() {
    alive_ = false;
    FailPending();
}

void QmlScorePageHost::FailPending() {
    // Moved out first, so the loop runs over a map that callbacks issuing new requests or answers
    // cannot change.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, done] : pending) done(QVariant());
}

void QmlScorePageHost::rendererTerminated() {
    qCWarning(lcScore) << "score view: the page's renderer ended";
    alive_ = false;
    FailPending();
    ScoreNavigatingArgs args{ScoreSignals::AddressOf(ScoreSignal::ScoreCleared), false};
    if (navigating_) navigating_(args);
}

QUrl QmlScorePageHost::PageUrl() { return ScorePage::PageUrl(); }

void QmlScorePageHost::LoadScorePage() {
    // Scripts are accepted again from the load request on, after a renderer end had refused them.
    alive_ = true;
    guard_.ExpectPageLoad(PageUrl());
    emit loadRequested(PageUrl());
}

bool QmlScorePageHost::acceptNavigation(const QUrl& url, bool isMainFrame) {
    return guard_.Decide(url, isMainFrame, navigating_, [this, url] { emit navigationRefused(url); });
}

void QmlScorePageHost::Request(const QString& script, std::function<void(const QVariant&)> done) {
    if (!alive_) {
        done(QVariant());
        return;
    }
    const int id = ++nextId_;
    pending_.emplace(id, std::move(done));
    emit scriptRequested(id, script);
}

void QmlScorePageHost::completeScript(int id, const QVariant& answer) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return; // answered already, or never asked
    auto done = std::move(it->second);
    pending_.erase(it);
    done(answer); // a JavaScript text arrives as a QString
}

} // namespace Clavern
