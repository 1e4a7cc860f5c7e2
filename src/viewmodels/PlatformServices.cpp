#include "viewmodels/PlatformServices.h"

#include "utilities/Log.h"

#include <qcoro/qcorosignal.h>

#include <QMetaMethod>

#include <memory>
#include <mutex>

namespace Clavern {

Task<> AlertService::ShowAlertAsync(QString title, QString message, QString dismiss) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&AlertService::AlertRequested))) {
        qCWarning(lcUi).noquote() << "alert (no page to show it):" << title << "-" << message;
        co_return;
    }
    // A page may dismiss while it handles the request; note that, so the
    // wait below does not miss it.
    auto done = std::make_shared<bool>(false);
    const auto connection = connect(this, &AlertService::AlertDismissed, this, [done] { *done = true; });
    emit AlertRequested(title, message, dismiss);
    if (!*done) {
        auto dismissed = qCoro(this, &AlertService::AlertDismissed);
        co_await std::move(dismissed);
    }
    disconnect(connection);
}

void AlertService::Dismissed() { emit AlertDismissed(); }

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
