#pragma once
// The score page in a QWebEnginePage: loads our page from the resources (by
// address, so there is no size limit as with setHtml), runs the bridge's
// scripts and screens its navigations. A QML web view hosts the same page
// through QmlScorePageHost.

#include "practice/IScriptEvaluator.h"
#include "practice/ScoreSignals.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <memory>

namespace Clavern {

class ScorePage : public QWebEnginePage {
    Q_OBJECT
public:
    // The default profile: off the record, nothing written to disk.
    explicit ScorePage(QObject* parent = nullptr);
    ~ScorePage() override;

    // The page in the resources.
    static QUrl PageUrl();

    // Loads the page (again); it signals readiness when its functions can be
    // called.
    void LoadScorePage();

    // Runs scripts in this page; fails every call once the page is gone,
    // and those waiting when its renderer ends (which also signals
    // score-cleared).
    std::shared_ptr<IScriptEvaluator> Evaluator() const { return evaluator_; }

    // Receives every main-frame navigation; the practice model cancels its
    // signals. The page cancels every other one after its own load anyway.
    void SetNavigatingHandler(std::function<void(ScoreNavigatingArgs&)> handler) {
        navigating_ = std::move(handler);
    }

signals:
    // A main-frame navigation that was neither the page's own load nor a
    // signal (a link or script inside the page).
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    NavigationGuard guard_;
    std::function<void(ScoreNavigatingArgs&)> navigating_;
    std::shared_ptr<IScriptEvaluator> evaluator_;
};

} // namespace Clavern
