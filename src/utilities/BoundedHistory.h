#pragma once
// A capacity-bounded list of recent values with a cached aggregate. Not
// synchronised: one thread at a time.

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Clavern {

template <typename T>
class BoundedHistory {
public:
    using AggregateFunction = std::function<T(const std::vector<T>&)>;

    // Throws std::out_of_range for a capacity below 1 and
    // std::invalid_argument for an empty aggregate.
    BoundedHistory(int capacity, AggregateFunction aggregate) : capacity_(capacity) {
        if (capacity < 1) throw std::out_of_range("capacity: must be at least 1");
        if (!aggregate) throw std::invalid_argument("aggregate: is null");
        aggregate_ = std::move(aggregate);
    }

    const std::vector<T>& Items() const { return items_; }
    int Capacity() const { return capacity_; }

    const T& Value() {
        if (!valid_) {
            cached_ = aggregate_(items_);
            valid_ = true;
        }
        return cached_;
    }

    // Drops the oldest item when full; returns the new aggregate.
    const T& Add(T item) {
        if (int(items_.size()) >= capacity_) items_.erase(items_.begin());
        items_.push_back(std::move(item));
        valid_ = false;
        return Value();
    }

    void Clear() {
        items_.clear();
        valid_ = false;
    }

private:
    AggregateFunction aggregate_;
    std::vector<T> items_;
    T cached_{};
    int capacity_;
    bool valid_ = false;
};

} // namespace Clavern
