#pragma once
// Publish/subscribe by message name, with the sender and a typed payload.
// Delivery is synchronous on the sending thread. A subscription lives as long
// as the returned Subscription. The typed messenger (messages identified by
// their type alone) is the same mechanism with an empty name.

#include "utilities/Event.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

namespace Clavern {

class MessageCenter {
public:
    static MessageCenter& Default();

    // Subscribes to messages of this name whose payload has type T.
    template <typename T>
    [[nodiscard]] Subscription Subscribe(const std::string& name,
                                         std::function<void(const void* sender, const T&)> handler) {
        auto channel = Channel(std::type_index(typeid(T)), name);
        return channel->Subscribe([handler = std::move(handler)](const void* sender, const std::any& payload) {
            handler(sender, *std::any_cast<T>(&payload));
        });
    }

    // Subscribes to messages of this name that carry no payload.
    [[nodiscard]] Subscription Subscribe(const std::string& name,
                                         std::function<void(const void* sender)> handler);

    template <typename T>
    void Send(const std::string& name, const void* sender, T payload) {
        Deliver(std::type_index(typeid(T)), name, sender, std::any(std::move(payload)));
    }
    void Send(const std::string& name, const void* sender);

    // Typed messenger: the message type is the address.
    template <typename T>
    [[nodiscard]] Subscription Register(std::function<void(const T&)> handler) {
        return Subscribe<T>({}, [handler = std::move(handler)](const void*, const T& m) { handler(m); });
    }
    template <typename T>
    void Send(T message) {
        Send<T>({}, nullptr, std::move(message));
    }

    // Drops every subscription (tests).
    void Reset();

private:
    struct Empty {};
    using Channel_t = Event<const void*, const std::any&>;
    std::shared_ptr<Channel_t> Channel(std::type_index type, const std::string& name);
    void Deliver(std::type_index type, const std::string& name, const void* sender,
                 const std::any& payload);

    std::mutex mutex_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Channel_t>> channels_;
};

} // namespace Clavern
