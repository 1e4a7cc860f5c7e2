#pragma once
// Runs work on the GUI thread (the thread of the QCoreApplication).

#include <functional>

namespace Clavern::Dispatcher {

bool IsGuiThread();
// Queues fn to run on the GUI thread's event loop. Exceptions are logged.
void Post(std::function<void()> fn);
// Runs fn now when on the GUI thread, otherwise posts it.
void Run(std::function<void()> fn);

} // namespace Clavern::Dispatcher
