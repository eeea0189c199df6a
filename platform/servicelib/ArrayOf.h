#pragma once
// ArrayOf: the growable array that the services interfaces pass between
// libraries (for instance the name parts of a host variable). A thin layer
// over std::vector; the entry and allocator parameters only name the flavour
// of the array, as the callers spell it.
#include "baselib/String.h"

#include <initializer_list>
#include <utility>
#include <vector>

struct StringEntry {};
struct DefaultAllocator {};

template <class Entry, class T, class Allocator = DefaultAllocator>
class ArrayOf {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    ArrayOf() = default;
    ArrayOf(std::initializer_list<T> items) : items_(items) {}

    int GetSize() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    T& operator[](int i) { return items_[std::size_t(i)]; }
    const T& operator[](int i) const { return items_[std::size_t(i)]; }

    // Appends and returns the index of the new item.
    int Add(T item) {
        items_.push_back(std::move(item));
        return GetSize() - 1;
    }
    void RemoveAt(int i) { items_.erase(items_.begin() + i); }
    void RemoveAll() { items_.clear(); }
    void Reserve(int count) { items_.reserve(std::size_t(count)); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    const std::vector<T>& Items() const { return items_; }

private:
    std::vector<T> items_;
};

using StringArray = ArrayOf<StringEntry, String, DefaultAllocator>;
