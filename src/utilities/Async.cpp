/*
 * Out-of-line helpers for FireAndForget and the void WaitFor. Guard logs each failure by its kind.
 * CaptureVoid stores the task's exception so that WaitFor can rethrow it after the local event
 * loop returns.
 */
#include "utilities/Async.h"

namespace Clavern::detail {

QCoro::Task<> Guard(QCoro::Task<> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const WaitAbandoned& e) {
        qCDebug(lcApp).noquote() << what << "ended:" << e.what();
    } catch (const std::exception& e) {
        qCWarning(lcApp).noquote() << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcApp).noquote() << what << "failed with an unknown error";
    }
}

QCoro::Task<bool> CaptureVoid(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    // The bool carries nothing; the outcome is in *error.
    co_return true;
}

} // namespace Clavern::detail

namespace Clavern {

void WaitFor(QCoro::Task<>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::CaptureVoid(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

} // namespace Clavern
