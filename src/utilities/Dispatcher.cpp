/*
 * Sends work to the thread of the application object. Post queues a call on that object's event
 * loop. Run calls the work directly when already on that thread. Both pass through Guarded, so an
 * exception is logged and does not leave the call.
 */
#include "utilities/Dispatcher.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace Clavern::Dispatcher {

namespace {
// Catches every exception, logs it and swallows it, so one failed job cannot end the event loop.
void Guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "posted work failed:" << e.what();
    } catch (...) {
        qCWarning(lcApp) << "posted work failed with an unknown error";
    }
}
} // namespace

bool IsGuiThread() {
    auto* app = QCoreApplication::instance();
    // Without an application object this is false, so Run posts, and Post then drops the work.
    return app && QThread::currentThread() == app->thread();
}

void Post(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcApp) << "no application object: posted work dropped";
        return;
    }
    // Even from the GUI thread, the work is queued for a later pass of the event loop.
    QMetaObject::invokeMethod(app, [fn = std::move(fn)] { Guarded(fn); }, Qt::QueuedConnection);
}

void Run(std::function<void()> fn) {
    if (IsGuiThread())
        Guarded(fn);
    else
        Post(std::move(fn));
}

} // namespace Clavern::Dispatcher
