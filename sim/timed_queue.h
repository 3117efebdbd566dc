#pragma once
// Work put off until a given time; items due at the same time keep the order
// in which they were put off.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace trelk::sim {

template <typename T>
class TimedQueue {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void Push(TimePoint due, T item) { items_.emplace(Key{due, next_++}, std::move(item)); }

    std::optional<TimePoint> NextDue() const {
        if (items_.empty()) return std::nullopt;
        return items_.begin()->first.first;
    }

    // The earliest item if it is due at `now`.
    std::optional<T> PopDue(TimePoint now) {
        if (items_.empty() || items_.begin()->first.first > now) return std::nullopt;
        auto node = items_.extract(items_.begin());
        return std::optional<T>(std::move(node.mapped()));
    }

    void Clear() { items_.clear(); }

private:
    using Key = std::pair<TimePoint, std::uint64_t>;
    std::map<Key, T> items_;
    std::uint64_t next_ = 0;
};

}  // namespace trelk::sim
