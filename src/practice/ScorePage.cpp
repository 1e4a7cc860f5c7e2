#include "practice/ScorePage.h"

#include "practice/CallbackScriptEvaluator.h"
#include "utilities/Log.h"

#include <QPointer>

namespace Clavern {

namespace {

class PageEvaluator final : public CallbackScriptEvaluator {
public:
    explicit PageEvaluator(QWebEnginePage* page) : page_(page) {}

protected:
    void Start(const QString& script, Done done) override {
        if (!page_) {
            done(QVariant());
            return;
        }
        // QtWebEngine calls back with no answer when the page goes away first.
        page_->runJavaScript(script, [done = std::move(done)](const QVariant& answer) { done(answer); });
    }

private:
    QPointer<QWebEnginePage> page_;
};

} // namespace

ScorePage::ScorePage(QObject* parent)
    : QWebEnginePage(parent), evaluator_(std::make_shared<PageEvaluator>(this)) {}

ScorePage::~ScorePage() = default;

QUrl ScorePage::PageUrl() { return QUrl(QStringLiteral("qrc:/clavern/practice/score.html")); }

void ScorePage::LoadScorePage() {
    guard_.ExpectPageLoad(PageUrl());
    setUrl(PageUrl());
}

bool ScorePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    const bool allowed = guard_.Allows(url, isMainFrame);
    if (!isMainFrame) return allowed;
    ScoreNavigatingArgs args{url, false};
    if (navigating_) navigating_(args);
    if (allowed && !args.Cancel) return true;
    if (!args.Cancel) {
        qCInfo(lcScore).noquote() << "score view: navigation refused:" << url.toDisplayString();
        emit navigationRefused(url);
    }
    return false;
}

void ScorePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
    if (level == ErrorMessageLevel)
        qCWarning(lcScore).noquote() << "score page:" << message << "(" << source << line << ")";
    else
        qCDebug(lcScore).noquote() << "score page:" << message;
}

} // namespace Clavern
