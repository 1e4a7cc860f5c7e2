#pragma once
// Events: handlers added and removed from any thread, raised synchronously on
// the raising thread. Each handler has run when Raise returns.
//
// Once Remove (or the end of a Subscription) returns, the handler is not
// running on any other thread and is not called again, so its owner may be
// destroyed next. Removal on a thread that is itself inside a raise of the
// event does not wait for that thread's own call (a handler may remove
// itself). A handler must therefore not wait for a thread that is removing it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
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
        list->push_back(std::make_shared<Entry>(token, std::move(handler)));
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

    // Calls the handlers present when raising starts, in the order added,
    // except those removed meanwhile. Handlers may add or remove handlers
    // while being called.
    void Raise(Args... args) const {
        State& state = *state_;
        std::shared_ptr<const List> list;
        {
            std::lock_guard lock(state.mutex);
            list = state.handlers;
        }
        const std::thread::id self = std::this_thread::get_id();
        for (const auto& entry : *list) {
            {
                std::lock_guard lock(state.mutex);
                if (entry->removed) continue;
                entry->callers.push_back(self);
            }
            CallEnd end{state, *entry, self};
            entry->handler(args...);
        }
    }

    std::size_t HandlerCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->handlers->size();
    }

private:
    struct Entry {
        Entry(Token t, Handler h) : token(t), handler(std::move(h)) {}
        const Token token;
        const Handler handler;
        bool removed = false;                 // guarded by State::mutex
        std::vector<std::thread::id> callers; // threads inside the handler, guarded too
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    struct State {
        std::mutex mutex;
        std::condition_variable callEnded;
        std::shared_ptr<const List> handlers = std::make_shared<List>();
        Token next = 0;
    };

    // Ends one call of a handler, also when the handler throws.
    struct CallEnd {
        State& state;
        Entry& entry;
        std::thread::id self;
        ~CallEnd() {
            {
                std::lock_guard lock(state.mutex);
                auto& callers = entry.callers;
                callers.erase(std::find(callers.begin(), callers.end(), self));
            }
            state.callEnded.notify_all();
        }
    };

    static void RemoveFrom(State& state, Token token) {
        std::unique_lock lock(state.mutex);
        const List& current = *state.handlers;
        const auto it = std::find_if(current.begin(), current.end(),
                                     [token](const auto& e) { return e->token == token; });
        if (it == current.end()) return;
        const std::shared_ptr<Entry> entry = *it;
        auto list = std::make_shared<List>(current);
        list->erase(list->begin() + (it - current.begin()));
        state.handlers = std::move(list);
        entry->removed = true;
        const std::thread::id self = std::this_thread::get_id();
        state.callEnded.wait(lock, [&] {
            return std::all_of(entry->callers.begin(), entry->callers.end(),
                               [self](std::thread::id id) { return id == self; });
        });
    }

    std::shared_ptr<State> state_;
};

} // namespace Clavern
