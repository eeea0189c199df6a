#pragma once
// A bounded hand-over from one thread to another: the taker takes every
// item waiting at once, so a slow taker works in ever larger groups while
// the giver, once the queue is full, waits instead of piling up memory.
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
        put_.notify_one();
    }
    // No more items come: the taker ends once it has the last.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        put_.notify_one();
    }
    // Every item waiting, in order; waits for one; empty once closed and
    // emptied.
    std::vector<Item> TakeAll() {
        std::unique_lock lock(mutex_);
        put_.wait(lock, [&] { return !items_.empty() || closed_; });
        std::vector<Item> taken;
        taken.swap(items_);
        taken_.notify_one();
        return taken;
    }

private:
    std::mutex mutex_;
    std::condition_variable put_, taken_;
    std::vector<Item> items_;
    std::size_t capacity_;
    bool closed_ = false;
};
