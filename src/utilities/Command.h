#pragma once
// Commands that views bind to: an action with an optional parameter and an
// optional can-execute test. Refresh() tells bound views to ask again.

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace Clavern {

class Command : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(const QVariant&)>;
    using Predicate = std::function<bool(const QVariant&)>;

    Command(Action action, Predicate canExecute = {}, QObject* parent = nullptr);

    static Command* Plain(std::function<void()> action, std::function<bool()> canExecute = {},
                          QObject* parent = nullptr);
    static Command* WithInt(std::function<void(int)> action,
                            std::function<bool(int)> canExecute = {}, QObject* parent = nullptr);
    static Command* WithString(std::function<void(const QString&)> action,
                               std::function<bool(const QString&)> canExecute = {},
                               QObject* parent = nullptr);
    static Command* WithObject(std::function<void(QObject*)> action,
                               std::function<bool(QObject*)> canExecute = {},
                               QObject* parent = nullptr);

    Q_INVOKABLE bool canExecute(const QVariant& parameter = {}) const;
    // Runs the action when it can execute; returns whether it ran.
    Q_INVOKABLE bool execute(const QVariant& parameter = {});
    // Tells listeners that the result of canExecute may have changed.
    void Refresh();

signals:
    void canExecuteChanged();

private:
    Action action_;
    Predicate canExecute_;
};

} // namespace Clavern
