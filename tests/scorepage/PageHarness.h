#pragma once
// One score page in QtWebEngine without a window, wired to a bridge the way
// the score view wires it, with the signals and the refused navigations it
// saw.

#include "practice/ScoreFiles.h"
#include "practice/ScorePage.h"
#include "practice/ScoreScriptBridge.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Clavern::Testing {

// QtWebEngine wants shared OpenGL contexts set before the application exists.
inline const bool webEngineAttributes = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

inline QByteArray ReadFixture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + path.toStdString());
    return file.readAll();
}

inline QByteArray PageFixture(const char* name) {
    return ReadFixture(QStringLiteral(CLAVERN_SOURCE_DIR "/tests/scorepage/fixtures/") + QLatin1String(name));
}

class PageHarness {
    struct SendState {
        bool done = false;
        std::exception_ptr error;
    };
    // Kept alive by its state, so a page that never answers leaves nothing
    // dangling.
    static Task<> Send(ScoreScriptBridge& bridge, QByteArray bytes, std::shared_ptr<SendState> state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            co_await ScoreFiles::LoadScoreContentAsync(bridge, &buffer);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

public:
    PageHarness() {
        page.setVisible(true);
        bridge.SetScriptEvaluator(page.Evaluator());
        page.SetNavigatingHandler([this](ScoreNavigatingArgs& args) { bridge.OnScoreNavigating(args); });
        QObject::connect(&page, &ScorePage::navigationRefused, [this](const QUrl& url) { refused.push_back(url); });
        subscription = bridge.SignalReceived.Subscribe([this](ScoreSignal s) { received.push_back(s); });
        page.LoadScorePage();
    }

    int Count(ScoreSignal s) const { return int(std::count(received.begin(), received.end(), s)); }

    bool WaitUntilReady(int timeoutMs = 30000) {
        return QTest::qWaitFor([this] { return Count(ScoreSignal::Ready) > 0; }, timeoutMs);
    }

    // Waits for the page's answer to a score: shown or cleared, or nothing
    // within the time.
    std::optional<ScoreSignal> WaitForScore(int timeoutMs) {
        const int shown = Count(ScoreSignal::ScoreShown), cleared = Count(ScoreSignal::ScoreCleared);
        std::optional<ScoreSignal> result;
        const bool answered = QTest::qWaitFor(
            [&] {
                if (Count(ScoreSignal::ScoreShown) > shown) result = ScoreSignal::ScoreShown;
                else if (Count(ScoreSignal::ScoreCleared) > cleared) result = ScoreSignal::ScoreCleared;
                return result.has_value();
            },
            timeoutMs);
        return answered ? result : std::nullopt;
    }

    // Sends a score file's bytes as the practice model does and waits for
    // the page's answer (nothing when the page does not answer in time).
    // A file that cannot be read throws FormatError.
    std::optional<ScoreSignal> Load(const QByteArray& bytes, int timeoutMs = 30000) {
        auto state = std::make_shared<SendState>();
        Send(bridge, bytes, state);
        if (!QTest::qWaitFor([&] { return state->done; }, timeoutMs)) return std::nullopt;
        if (state->error) std::rethrow_exception(state->error);
        return WaitForScore(timeoutMs);
    }

    ScorePage page;
    ScoreScriptBridge bridge;
    std::vector<ScoreSignal> received;
    std::vector<QUrl> refused; // main-frame navigations cancelled that were no signals
    Subscription subscription;
};

} // namespace Clavern::Testing
