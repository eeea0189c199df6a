#pragma once
// A bounded hand-over from one thread to another: the taker takes every
// item waiting at once, so a slow taker works in ever larger groups while
// the giver, once the queue is full, waits instead of piling up memory. A
// taker faster than the giver can wait a little for a group to fill.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

template <class Item>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    // Waits while the queue is full.
    void Put(Item item) {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [&] { return items_.size() < capacity_; });
        items_.push_back(std::move(item));
        // The taker is woken only when what it waits for is there: a
        // thread switch a group, not one an item.
        if (items_.size() >= awaited_) put_.notify_one();
    }
    // No more items come: the taker ends once it has the last.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        put_.notify_one();
    }
    // Every item waiting, in order, once `wanted` are waiting, the queue is
    // closed, or `patience` has passed since the first was there; waits for one;
    // empty once closed and emptied. `wanted` above the capacity counts as
    // the capacity (a full queue takes no more).
    template <class Duration>
    std::vector<Item> TakeGroup(std::size_t wanted, Duration patience) {
        std::unique_lock lock(mutex_);
        awaited_ = 1;
        put_.wait(lock, [&] { return !items_.empty() || closed_; });
        awaited_ = std::max<std::size_t>(1, std::min(wanted, capacity_));
        put_.wait_for(lock, patience, [&] { return items_.size() >= awaited_ || closed_; });
        awaited_ = 1;
        return TakeWaiting();
    }

private:
    std::vector<Item> TakeWaiting() {
        std::vector<Item> taken;
        taken.swap(items_);
        taken_.notify_one();
        return taken;
    }

    std::mutex mutex_;
    std::condition_variable put_, taken_;
    std::vector<Item> items_;
    std::size_t capacity_;
    std::size_t awaited_ = 1;  // the items the taker waits for
    bool closed_ = false;
};
