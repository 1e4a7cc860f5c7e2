/*
 * Maps the score page's signal addresses to signals and back, and decides the view's navigations:
 * Decide asks Allows, lets the model's callback cancel signals, and reports refusals nobody
 * cancelled.
 */
#include "practice/ScoreSignals.h"

#include "utilities/Log.h"

namespace Clavern {

namespace ScoreSignals {

std::optional<ScoreSignal> Classify(const QUrl& url) {
    // Only the reserved host carries signals; endsWith lets any path prefix come before the signal
    // text.
    if (url.host() != Host) return std::nullopt;
    const QString path = url.path();
    if (path.endsWith(ReadyText)) return ScoreSignal::Ready;
    if (path.endsWith(ShownText)) return ScoreSignal::ScoreShown;
    if (path.endsWith(ClearedText)) return ScoreSignal::ScoreCleared;
    return std::nullopt;
}

QUrl AddressOf(ScoreSignal signal) {
    const QString& text = signal == ScoreSignal::Ready        ? ReadyText
                          : signal == ScoreSignal::ScoreShown ? ShownText
                                                              : ClearedText;
    return QUrl(QStringLiteral("https://") + Host + text);
}

} // namespace ScoreSignals

bool NavigationGuard::Allows(const QUrl& url, bool isMainFrame) {
    if (!isMainFrame) return true;
    // The expected load is used up by its first match, so a second load of the same address is
    // refused until ExpectPageLoad is called again.
    if (!expected_.isEmpty() && url == expected_) {
        expected_.clear();
        return true;
    }
    return false;
}

bool NavigationGuard::Decide(const QUrl& url, bool isMainFrame,
                             const std::function<void(ScoreNavigatingArgs&)>& navigating,
                             const std::function<void()>& refused) {
    const bool allowed = Allows(url, isMainFrame);
    if (!isMainFrame) return allowed;
    ScoreNavigatingArgs args{url, false};
    if (navigating) navigating(args);
    // A cancelled navigation (a signal) is refused silently; only a refusal nobody cancelled is
    // logged.
    if (allowed && !args.Cancel) return true;
    if (!args.Cancel) {
        qCInfo(lcScore).noquote() << "score view: navigation refused:" << url.toDisplayString();
        if (refused) refused();
    }
    return false;
}

} // namespace Clavern
