#include "practice/ScoreSignals.h"

namespace Clavern {

namespace ScoreSignals {

std::optional<ScoreSignal> Classify(const QUrl& url) {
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
    if (!expected_.isEmpty() && url == expected_) {
        expected_.clear();
        return true;
    }
    return false;
}

} // namespace Clavern
