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
#include <optional>
#include <type_traits>
#include <utility>

namespace Clavern {

template <typename T = void>
using Task = QCoro::Task<T>;

// Runs fn on the global thread pool; the result (or its exception) comes back
// to the awaiting coroutine.
template <typename Fn>
auto RunOnWorker(Fn fn) -> Task<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        co_await QtConcurrent::run([&error, fn = std::move(fn)]() mutable {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        co_await QtConcurrent::run([&error, &result, fn = std::move(fn)]() mutable {
            try {
                result.emplace(fn());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) std::rethrow_exception(error);
        co_return std::move(*result);
    }
}

namespace detail {
QCoro::Task<> Guard(QCoro::Task<> task, const char* what);
} // namespace detail

// Starts a task without awaiting it; a failure is written to the log.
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
