/*
 * Routes messages through one event per pair of payload type and name, created on first
 * subscription; a send looks the pair up and raises that event outside the lock, and the overloads
 * without a payload use a private empty type.
 */
#include "utilities/MessageCenter.h"

namespace Clavern {

MessageCenter& MessageCenter::Default() {
    static MessageCenter instance;
    return instance;
}

std::shared_ptr<MessageCenter::Channel_t> MessageCenter::Channel(std::type_index type, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto& slot = channels_[{type, name}];
    if (!slot) slot = std::make_shared<Channel_t>();
    return slot;
}

void MessageCenter::Deliver(std::type_index type, const std::string& name, const void* sender,
                            const std::any& payload) {
    std::shared_ptr<Channel_t> channel;
    {
        std::lock_guard lock(mutex_);
        auto it = channels_.find({type, name});
        // Nobody ever subscribed to this pair, so there is nothing to deliver.
        if (it == channels_.end()) return;
        channel = it->second;
    }
    // Raised after the lock is released, so a handler may subscribe or send again without
    // deadlocking on the non-recursive mutex.
    channel->Raise(sender, payload);
}

Subscription MessageCenter::Subscribe(const std::string& name,
                                      std::function<void(const void*)> handler) {
    return Subscribe<Empty>(name, [handler = std::move(handler)](const void* sender, const Empty&) {
        handler(sender);
    });
}

void MessageCenter::Send(const std::string& name, const void* sender) {
    Send<Empty>(name, sender, Empty{});
}

void MessageCenter::Reset() {
    std::lock_guard lock(mutex_);
    channels_.clear();
}

} // namespace Clavern
