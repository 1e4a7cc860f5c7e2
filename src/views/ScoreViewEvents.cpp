/*
 * Forwards a score model's position, load and unload signals to QML as cursor scripts and one
 * load-failure signal, with the signals connected by name. SetModel drops the old connections and
 * resets the per-load flags. OnLoadingChanged resets them again when a new load begins,
 * OnScoreLoaded marks that a score was shown, and OnScoreUnloaded emits loadFailed only for an
 * unload during loading before any score showed. Handlers that emit run inside Guarded, so an
 * exception is logged and goes no further.
 */
#include "views/ScoreViewEvents.h"

#include "practice/ScoreScriptBridge.h"
#include "utilities/Log.h"

#include <QMetaMethod>
#include <QtQml/qqml.h>

#include <exception>
#include <mutex>

namespace Clavern {

namespace {

// Runs body and logs any exception under the given label instead of letting it escape into the
// code that emitted the signal.
template <typename F>
void Guarded(const char* what, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "score view:" << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcUi) << "score view:" << what << "failed";
    }
}

} // namespace

ScoreViewEvents::ScoreViewEvents(QObject* parent) : QObject(parent) {}

void ScoreViewEvents::RegisterQmlType() {
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<ScoreViewEvents>("Clavern", 1, 0, "ScoreViewEvents"); });
}

void ScoreViewEvents::SetModel(QObject* model) {
    if (model == model_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    model_ = model;
    failureShown_ = false;
    scoreShown_ = false;
    if (model) {
        // Connected by name, so any model with these members will do. The
        // receiver lives on the GUI thread: a signal raised on another thread
        // is queued to it (automatic connection).
        const QMetaObject* meta = model->metaObject();
        auto hook = [&](const char* signal, const char* slot) {
            const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal));
            // A model lacking one of these signals just skips that hook; the others are still
            // connected.
            if (index < 0) return;
            const int own = metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot));
            connections_ << connect(model, meta->method(index), this, metaObject()->method(own));
        };
        hook("PositionChanged(int)", "OnPositionChanged(int)");
        hook("ScoreUnloaded()", "OnScoreUnloaded()");
        hook("ScoreLoaded()", "OnScoreLoaded()");
        hook("IsLoadingChanged()", "OnLoadingChanged()");
    }
    // Emitted on clearing to null too, so bindings on model update either way.
    emit modelChanged();
}

// A null model counts as not loading, so an unload then never raises the alert.
bool ScoreViewEvents::IsLoading() const { return model_ && model_->property("IsLoading").toBool(); }

void ScoreViewEvents::OnPositionChanged(int position) {
    Guarded("sending the position", [&] { emit scriptReady(ScoreScriptTexts::Position(position)); });
}

void ScoreViewEvents::OnLoadingChanged() {
    // A new load starts a new chance of failing.
    if (IsLoading()) {
        failureShown_ = false;
        scoreShown_ = false;
    }
}

void ScoreViewEvents::OnScoreLoaded() { scoreShown_ = true; }

void ScoreViewEvents::OnScoreUnloaded() {
    Guarded("the unloaded score", [&] {
        // Example: a load starts and clears both flags; an unload arrives while IsLoading is true
        // and before ScoreLoaded, so loadFailed fires; a second unload in the same load is stopped
        // by failureShown_.
        if (!IsLoading() || scoreShown_ || failureShown_) return;
        failureShown_ = true;
        emit loadFailed();
    });
}

} // namespace Clavern
