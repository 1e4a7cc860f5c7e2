#pragma once
// The score page signals by navigating to an address in a reserved host
// (".invalid" never resolves); the view cancels those navigations and hands
// them to the practice model. Every other main-frame navigation after the
// page's own load is cancelled too, so a link or script inside an imported
// score cannot move the view away.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Clavern {

enum class ScoreSignal {
    Ready,        // the page's functions can be called
    ScoreShown,   // the score text was read and its first page rendered
    ScoreCleared, // the score text could not be read or rendered
};

// What the view hands the model for each main-frame navigation: the target
// and a flag the model sets to cancel it.
struct ScoreNavigatingArgs {
    QUrl Url;
    bool Cancel = false;
};

namespace ScoreSignals {

inline const QString Host = QStringLiteral("signal.clavern.invalid");
// The ends of the signal addresses' paths.
inline const QString ReadyText = QStringLiteral("/score/ready");
inline const QString ShownText = QStringLiteral("/score/shown");
inline const QString ClearedText = QStringLiteral("/score/cleared");

// The signal an address carries: the reserved host and a path ending with
// one of the three texts (compared case-sensitively, in this order).
std::optional<ScoreSignal> Classify(const QUrl& url);
QUrl AddressOf(ScoreSignal signal);

} // namespace ScoreSignals

// Decides the view's navigations. The page's own load is allowed once each
// time the view asks for it; afterwards every main-frame navigation is
// refused (signals included: they are never loaded). Navigations inside
// frames of the page are left alone.
class NavigationGuard {
public:
    void ExpectPageLoad(const QUrl& page) { expected_ = page; }
    bool Allows(const QUrl& url, bool isMainFrame);
    // The whole answer to a navigation the view asks about: frames inside
    // the page go on; a main-frame navigation is handed to `navigating`
    // (which cancels the page's signals) and goes on only when allowed and
    // not cancelled. A refusal nobody cancelled is logged and told to
    // `refused`.
    bool Decide(const QUrl& url, bool isMainFrame, const std::function<void(ScoreNavigatingArgs&)>& navigating,
                const std::function<void()>& refused);

private:
    QUrl expected_;
};

} // namespace Clavern
