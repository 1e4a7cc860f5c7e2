#include "viewmodels/PlatformServices.h"

#include "utilities/Log.h"

#include <QMetaMethod>

#include <memory>
#include <mutex>

namespace Clavern {

AlertService::~AlertService() { EndAll("the alert service ended"); }

bool AlertService::HasListener() const {
    return isSignalConnected(QMetaMethod::fromSignal(&AlertService::AlertRequested));
}

Task<> AlertService::ShowAlertAsync(QString title, QString message, QString dismiss) {
    if (!HasListener() && !holding_) {
        qCWarning(lcUi).noquote() << "alert (no page to show it):" << title << "-" << message;
        co_return;
    }
    Completion done;
    queue_.push_back({std::move(title), std::move(message), std::move(dismiss), done});
    ShowNext();
    // Ends when dismissed, possibly at once (a page that dismisses while it
    // handles the request), or when the page or this service goes away; so
    // nothing of this object is touched after the wait.
    co_await done;
}

void AlertService::HoldUntilPage() { holding_ = true; }

void AlertService::AttachPage(QObject* page) {
    disconnect(pageGone_);
    holding_ = false;
    if (page) pageGone_ = connect(page, &QObject::destroyed, this, [this] { EndAll("the page went away"); });
    ShowNext();
}

void AlertService::ShowNext() {
    if (shown_ || queue_.empty() || !HasListener()) return;
    shown_ = true;
    const Alert& next = queue_.front();
    emit AlertRequested(next.Title, next.Message, next.Dismiss);
}

void AlertService::Dismissed() {
    if (!shown_ || queue_.empty()) return;
    shown_ = false;
    Completion done = queue_.front().Done;
    queue_.pop_front();
    // The next one is up before the caller of the first goes on, so an alert
    // that caller asks for comes after those already waiting.
    ShowNext();
    done.Complete();
}

void AlertService::EndAll(const char* why) {
    shown_ = false;
    auto ended = std::move(queue_);
    queue_.clear();
    for (Alert& alert : ended) {
        qCWarning(lcUi).noquote() << QStringLiteral("alert ended undismissed (%1): %2 - %3")
                                         .arg(QLatin1String(why), alert.Title, alert.Message);
        alert.Done.Complete();
    }
}

namespace {
std::mutex idiomMutex;
std::optional<DeviceIdiom> idiomOverride;
} // namespace

DeviceIdiom Device::Idiom() {
    std::lock_guard lock(idiomMutex);
    return idiomOverride.value_or(DeviceIdiom::Tablet);
}

void Device::OverrideIdiom(std::optional<DeviceIdiom> idiom) {
    std::lock_guard lock(idiomMutex);
    idiomOverride = idiom;
}

} // namespace Clavern
