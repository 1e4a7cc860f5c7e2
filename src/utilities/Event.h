#pragma once
// Events: handlers added and removed from any thread, raised synchronously on
// the raising thread. Each handler has run when Raise returns.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Clavern {

// Removes its handler when destroyed (or on Reset). Safe to outlive the event.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            remove_ = std::exchange(other.remove_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (remove_) std::exchange(remove_, {})();
    }
    bool IsActive() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; the token removes it again.
    Token Add(Handler handler) {
        std::lock_guard lock(state_->mutex);
        const Token token = ++state_->next;
        auto list = std::make_shared<List>(*state_->handlers);
        list->emplace_back(token, std::make_shared<Handler>(std::move(handler)));
        state_->handlers = std::move(list);
        return token;
    }

    void Remove(Token token) { RemoveFrom(*state_, token); }

    // Adds a handler that is removed when the returned subscription ends.
    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const Token token = Add(std::move(handler));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, token] {
            if (auto state = weak.lock()) RemoveFrom(*state, token);
        });
    }

    // Calls every handler present when raising starts, in the order added.
    // Handlers may add or remove handlers while being called.
    void Raise(Args... args) const {
        std::shared_ptr<const List> list;
        {
            std::lock_guard lock(state_->mutex);
            list = state_->handlers;
        }
        for (const auto& entry : *list) (*entry.second)(args...);
    }

    std::size_t HandlerCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->handlers->size();
    }

private:
    using List = std::vector<std::pair<Token, std::shared_ptr<Handler>>>;
    struct State {
        std::mutex mutex;
        std::shared_ptr<const List> handlers = std::make_shared<List>();
        Token next = 0;
    };

    static void RemoveFrom(State& state, Token token) {
        std::lock_guard lock(state.mutex);
        auto list = std::make_shared<List>(*state.handlers);
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [token](const auto& e) { return e.first == token; }),
                    list->end());
        state.handlers = std::move(list);
    }

    std::shared_ptr<State> state_;
};

} // namespace Clavern
