#pragma once
// Hosts the score page in a QML WebEngineView, which C++ cannot reach
// directly: the view runs the scripts this object asks for, answers them,
// and asks it about every navigation. The score view wires it like this:
//
//   WebEngineView {
//       id: web
//       Connections {
//           target: host
//           function onScriptRequested(id, script) {
//               web.runJavaScript(script, function (answer) { host.completeScript(id, answer) })
//           }
//           function onLoadRequested(url) { web.url = url }
//       }
//       onNavigationRequested: function (request) {
//           if (!host.acceptNavigation(request.url, request.isMainFrame)) request.reject()
//       }
//       onRenderProcessTerminated: host.rendererTerminated()
//   }

#include "practice/IScriptEvaluator.h"
#include "practice/ScoreSignals.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace Clavern {

class QmlScorePageHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl pageUrl READ PageUrl CONSTANT)
public:
    explicit QmlScorePageHost(QObject* parent = nullptr);
    // Scripts still waiting are answered with no answer (their tasks fail).
    ~QmlScorePageHost() override;

    static QUrl PageUrl();

    // Asks the view to load the page (again).
    void LoadScorePage();

    std::shared_ptr<IScriptEvaluator> Evaluator() const { return evaluator_; }

    // Receives every main-frame navigation; the practice model cancels its
    // signals.
    void SetNavigatingHandler(std::function<void(ScoreNavigatingArgs&)> handler) {
        navigating_ = std::move(handler);
    }

    // From the view: whether to let the navigation go on.
    Q_INVOKABLE bool acceptNavigation(const QUrl& url, bool isMainFrame);
    // From the view: the answer to script `id`.
    Q_INVOKABLE void completeScript(int id, const QVariant& answer);
    // From the view: its renderer ended. Fails the scripts waiting, and new
    // ones until the page is loaded again, and signals score-cleared.
    Q_INVOKABLE void rendererTerminated();

signals:
    void scriptRequested(int id, const QString& script);
    void loadRequested(const QUrl& url);
    void navigationRefused(const QUrl& url);

private:
    friend class QmlPageEvaluator;
    void Request(const QString& script, std::function<void(const QVariant&)> done);
    void FailPending();

    NavigationGuard guard_;
    std::function<void(ScoreNavigatingArgs&)> navigating_;
    std::map<int, std::function<void(const QVariant&)>> pending_;
    int nextId_ = 0;
    bool alive_ = true;
    std::shared_ptr<IScriptEvaluator> evaluator_;
};

} // namespace Clavern
