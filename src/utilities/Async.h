#pragma once
// The asynchronous convention. Methods named ...Async return QCoro::Task<T>;
// a caller on the GUI thread co_awaits them and resumes on the GUI thread.
// Blocking work goes to a worker with RunOnWorker, whose awaiting coroutine
// resumes on the thread that awaited it (the GUI thread).
//
// Entry points that start asynchronous work without awaiting it (command
// actions, event handlers) use FireAndForget, which logs a failure instead of
// letting the exception escape.

#include "utilities/Log.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Clavern {

template <typename T = void>
using Task = QCoro::Task<T>;

namespace detail {
// The hand-over from the worker goes through a lock of our own so that it is
// visible to the thread sanitizer, not only through Qt's future.
template <typename R>
struct WorkerResult {
    std::mutex mutex;
    std::optional<R> value;
    std::exception_ptr error;
};

template <typename R, typename Fn>
QFuture<void> StartOnWorker(std::shared_ptr<WorkerResult<R>> state, Fn fn) {
    return QtConcurrent::run([state, fn = std::move(fn)]() mutable {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_same_v<R, bool> && std::is_void_v<std::invoke_result_t<Fn>>) {
                fn();
                value.emplace(true);
            } else {
                value.emplace(fn());
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->value = std::move(value);
        state->error = error;
    });
}
} // namespace detail

// Runs fn on the global thread pool; the result (or its exception) comes back
// to the awaiting coroutine, on the thread that awaited.
template <typename Fn>
    requires std::is_void_v<std::invoke_result_t<Fn>>
Task<> RunOnWorker(Fn fn) {
    auto state = std::make_shared<detail::WorkerResult<bool>>();
    co_await detail::StartOnWorker<bool>(state, std::move(fn));
    std::exception_ptr error;
    {
        std::lock_guard lock(state->mutex);
        error = state->error;
    }
    if (error) std::rethrow_exception(error);
}

template <typename Fn>
    requires(!std::is_void_v<std::invoke_result_t<Fn>>)
Task<std::invoke_result_t<Fn>> RunOnWorker(Fn fn) {
    using R = std::invoke_result_t<Fn>;
    auto state = std::make_shared<detail::WorkerResult<R>>();
    co_await detail::StartOnWorker<R>(state, std::move(fn));
    std::lock_guard lock(state->mutex);
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

// Thrown into a coroutine whose wait can no longer end the ordinary way,
// because what it waited on went away (a page element, the page, its
// animator). The coroutine unwinds from its wait without running what came
// after it, which would touch what went away. FireAndForget writes it to the
// debug log only: it is an end, not a failure.
class WaitAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
QCoro::Task<> Guard(QCoro::Task<> task, const char* what);
} // namespace detail

// Starts a task without awaiting it; a failure is written to the log (an
// abandoned wait to the debug log).
inline void FireAndForget(QCoro::Task<> task, const char* what) {
    detail::Guard(std::move(task), what);
}

namespace detail {
template <typename T>
QCoro::Task<bool> Capture(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
QCoro::Task<bool> CaptureVoid(QCoro::Task<> task, std::exception_ptr* error);
} // namespace detail

// Waits for a task by running a local event loop (tests and start-up only).
// A failure of the task is rethrown here.
template <typename T>
T WaitFor(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::Capture<T>(std::move(task), &result, &error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
void WaitFor(QCoro::Task<>&& task);

} // namespace Clavern
