/*
 * Wraps an action and an optional test that both take a QVariant. The static helpers adapt typed
 * callbacks by converting that parameter to an int, a string or an object pointer. execute runs
 * the action only after canExecute passes. The helpers return a new object whose Qt parent, when
 * given, owns it.
 */
#include "utilities/Command.h"

#include <utility>

namespace Clavern {

Command::Command(Action action, Predicate canExecute, QObject* parent)
    : QObject(parent), action_(std::move(action)), canExecute_(std::move(canExecute)) {}

Command* Command::Plain(std::function<void()> action, std::function<bool()> canExecute,
                        QObject* parent) {
    Predicate can;
    // With no test given the predicate stays empty, and canExecute then treats the command as
    // always runnable.
    if (canExecute) can = [canExecute](const QVariant&) { return canExecute(); };
    return new Command([action](const QVariant&) { action(); }, can, parent);
}

Command* Command::WithInt(std::function<void(int)> action, std::function<bool(int)> canExecute,
                          QObject* parent) {
    Predicate can;
    // A parameter that does not convert gives 0 from toInt, so the callbacks receive 0.
    if (canExecute) can = [canExecute](const QVariant& p) { return canExecute(p.toInt()); };
    return new Command([action](const QVariant& p) { action(p.toInt()); }, can, parent);
}

Command* Command::WithString(std::function<void(const QString&)> action,
                             std::function<bool(const QString&)> canExecute, QObject* parent) {
    Predicate can;
    // A parameter that does not convert gives an empty string.
    if (canExecute) can = [canExecute](const QVariant& p) { return canExecute(p.toString()); };
    return new Command([action](const QVariant& p) { action(p.toString()); }, can, parent);
}

Command* Command::WithObject(std::function<void(QObject*)> action,
                             std::function<bool(QObject*)> canExecute, QObject* parent) {
    Predicate can;
    if (canExecute)
        can = [canExecute](const QVariant& p) { return canExecute(p.value<QObject*>()); };
    return new Command([action](const QVariant& p) { action(p.value<QObject*>()); }, can, parent);
}

bool Command::canExecute(const QVariant& parameter) const {
    // An empty predicate means the command can always run.
    return !canExecute_ || canExecute_(parameter);
}

bool Command::execute(const QVariant& parameter) {
    // The action is skipped, and false returned, whenever the test fails.
    if (!canExecute(parameter)) return false;
    action_(parameter);
    return true;
}

// Only emits; nothing is cached, so views call canExecute again.
void Command::Refresh() { emit canExecuteChanged(); }

} // namespace Clavern
