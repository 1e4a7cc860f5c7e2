import QtQuick

// Turns a signal of a view into a command of the view model. Attached to
// `target`, it connects to the target's signal named `eventName`; when that
// signal fires, `command` runs with `commandParameter` when one is set, else
// with `eventArgsConverter`'s result for the signal's arguments when a
// converter is set (a function, or an object with convert(args)), else with
// the arguments themselves (one argument as it is, several as an array).
// It runs only when the command's canExecute(parameter) agrees.
//
//   EventToCommandBehavior { target: list; eventName: "itemTapped"; command: browser.OpenBrowseEntryCommand }
//
// Command and parameter are plain bindings, so they follow the view model in
// the surrounding scope. A name the target has no signal for is an error.
QtObject {
    id: behavior

    property QtObject target: null
    property string eventName: ""
    property var command: null
    property var commandParameter: undefined
    property var eventArgsConverter: null

    readonly property string missingEventText: "No event named \"%1\" on the view to connect the command to"
    readonly property string missingEventOnRemoveText: "No event named \"%1\" on the view to disconnect the command from"

    property QtObject _attached: null
    property string _connectedName: ""
    property var _handler: null

    function _signalOf(view, name) {
        var s = view ? view[name] : undefined
        return (s && typeof s.connect === "function") ? s : null
    }

    function registerEvent(name) {
        if (!name || !_attached)
            return
        var s = _signalOf(_attached, name)
        if (!s)
            throw new Error(missingEventText.arg(eventName))
        _handler = function() { behavior.onEvent(Array.prototype.slice.call(arguments)) }
        s.connect(_handler)
        _connectedName = name
    }

    function deregisterEvent(name) {
        if (!name || !_handler || !_attached)
            return
        var s = _signalOf(_attached, name)
        if (!s)
            throw new Error(missingEventOnRemoveText.arg(eventName))
        s.disconnect(_handler)
        _handler = null
        _connectedName = ""
    }

    function onEvent(args) {
        if (!command)
            return
        var eventArgs = args.length === 0 ? undefined : (args.length === 1 ? args[0] : args)
        var parameter
        if (commandParameter !== undefined && commandParameter !== null)
            parameter = commandParameter
        else if (eventArgsConverter)
            parameter = typeof eventArgsConverter === "function" ? eventArgsConverter(eventArgs)
                                                                  : eventArgsConverter.convert(eventArgs)
        else
            parameter = eventArgs
        if (command.canExecute(parameter))
            command.execute(parameter)
    }

    function _attach() {
        if (_attached === target)
            return
        if (_attached) {
            deregisterEvent(_connectedName)
            _attached = null
        }
        if (target) {
            _attached = target
            registerEvent(eventName)
        }
    }

    onTargetChanged: _attach()
    onEventNameChanged: {
        if (!_attached)
            return
        deregisterEvent(_connectedName)
        registerEvent(eventName)
    }
    Component.onCompleted: _attach()
    Component.onDestruction: if (_attached) deregisterEvent(_connectedName)
}
