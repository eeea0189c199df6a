#pragma once
// VAZ::packed_list<T>: a list of plain values held in one heap block, with the
// interface of VAZ::list<T> that short, front-built lists need (the keyword
// list of an attribute set: a few values each, pushed at the front, reversed
// once, copied per declared name).
//
// The block holds the values in push order and is read from its end, so that
// pushing at the front appends and reversing swaps in place. Copying or
// assigning a list copies the one-word handle: the copy and its source share
// the block, which carries a count of the handles that lead to it. Pushing onto
// or reversing a shared block first gives the list a block of its own, so the
// other lists never see the change; Unshare() does the same for a caller that
// changes values in place.
//
// Checked accesses report through _Zv_ASSERT (skipped when DoDebug() is true)
// with the literal path "VAZ\Common\list", as VAZ::list's do, and carry on.
#include "VAZ/Common/List.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace VAZ {

template <class T>
class packed_list {
    // Values are moved between blocks byte by byte (realloc, memcpy).
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(alignof(T) <= alignof(std::max_align_t));

    struct Block {
        std::uint32_t sharers;
        std::uint32_t size;
        std::uint32_t capacity;
    };
    // The values start after the header, at T's alignment.
    static constexpr std::size_t kValuesAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr std::uint32_t kFirstCapacity = 4;

public:
    using value_type = T;
    // Reads from the last value pushed to the first; past the first it holds
    // no value (as VAZ::list's iterator past its last cell).
    class const_iterator : public detail::ForwardConstIterator<const_iterator, T> {
    public:
        const_iterator() = default;
        const T& operator*() const { return *value_; }
        const T* operator->() const { return value_; }
        using detail::ForwardConstIterator<const_iterator, T>::operator++;
        const_iterator& operator++() {
            if (!value_) detail::CheckFailed("VAZ\\Common\\list", 203);
            else value_ = value_ == first_ ? nullptr : value_ - 1;
            return *this;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.value_ == b.value_; }

    private:
        friend class packed_list;
        const_iterator(const T* value, const T* first) : value_(value), first_(first) {}
        const T* value_ = nullptr;
        const T* first_ = nullptr;
    };

    packed_list() = default;

    bool empty() const { return Size() == 0; }
    int Count() const { return int(Size()); }

    // A new first value.
    void Push(const T& value) {
        const T copy = value;  // `value` may live in the block that moves
        Writable(Size() + 1);
        new (Values(block_) + block_->size) T(copy);
        ++block_->size;
    }

    // The first value (checked).
    const T& Head() const {
        if (empty()) {
            detail::CheckFailed("VAZ\\Common\\list", 290);
            return detail::Scratch<T>();
        }
        return Values(block_)[block_->size - 1];
    }

    void Clear() {
        Release(block_);
        block_ = nullptr;
    }

    // The values in the opposite order; the block is trimmed to its values,
    // since a list is reversed when it is complete.
    void Reverse() {
        if (empty()) return;
        if (block_->size > 1) {
            Writable(block_->size);
            T* values = Values(block_);
            for (std::uint32_t i = 0, j = block_->size - 1; i < j; ++i, --j) std::swap(values[i], values[j]);
        }
        if (block_->sharers == 1) Trim();
    }

    // Gives the list a block of its own when it shares one, so that values
    // changed in place do not show through another list.
    void Unshare() {
        if (block_ && block_->sharers != 1) Writable(block_->size);
    }

    // The first value, in list order, for which pred(value) holds; null when
    // none does. A plain walk over the block, for the searches run per
    // declared name.
    template <class Pred>
    const T* FindFirst(Pred pred) const {
        if (empty()) return nullptr;
        const T* first = Values(block_);
        for (const T* value = first + block_->size; value != first;)
            if (pred(*--value)) return value;
        return nullptr;
    }

    const_iterator begin() const {
        if (empty()) return end();
        const T* first = Values(block_);
        return const_iterator(first + block_->size - 1, first);
    }
    const_iterator end() const { return const_iterator(); }

private:
    std::uint32_t Size() const { return block_ ? block_->size : 0; }

    static T* Values(Block* b) { return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(b) + kValuesAt)); }
    static std::size_t Bytes(std::uint32_t capacity) { return kValuesAt + sizeof(T) * capacity; }

    // A block this list alone holds, with room for `needed` values.
    void Writable(std::uint32_t needed) {
        if (block_ && block_->sharers == 1) {
            if (needed > block_->capacity) Resize(needed > 2 * block_->capacity ? needed : 2 * block_->capacity);
            return;
        }
        const std::uint32_t capacity = needed > kFirstCapacity ? needed : kFirstCapacity;
        Block* own = Allocate(capacity);
        if (block_) {
            own->size = block_->size;
            std::memcpy(static_cast<void*>(Values(own)), Values(block_), sizeof(T) * block_->size);
        }
        Release(block_);
        block_ = own;
    }

    void Trim() {
        if (block_->capacity > block_->size) Resize(block_->size);
    }

    void Resize(std::uint32_t capacity) {
        void* moved = std::realloc(block_, Bytes(capacity));
        if (!moved) throw std::bad_alloc();
        block_ = static_cast<Block*>(moved);
        block_->capacity = capacity;
    }

    static Block* Allocate(std::uint32_t capacity) {
        void* memory = std::malloc(Bytes(capacity));
        if (!memory) throw std::bad_alloc();
        return new (memory) Block{1, 0, capacity};
    }

    static Block* Acquire(Block* b) {
        if (b) ++b->sharers;
        return b;
    }
    static void Release(Block* b) {
        if (b && --b->sharers == 0) std::free(b);
    }

    detail::SharedHandle<Block, &packed_list::Acquire, &packed_list::Release> block_;
};

}  // namespace VAZ
