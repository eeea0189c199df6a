#pragma once
// Small value templates shared by the language libraries:
//  - VAZ::ref<T>: a plain, non-owning handle to one object (checked dereference);
//  - VAZ::list<T>: a singly linked list whose copies share their cells.
//
// Sharing: copying or assigning a list copies the one-word handle, so the copy
// and its source share every cell; pushing onto one of them afterwards does not
// change the other. Cells carry a hidden count of the handles that lead to
// them so that the last one releases them (the lists themselves never free a
// cell that another list still reaches).
//
// Checked accesses report through _Zv_ASSERT (skipped when DoDebug() is true)
// with the literal paths "VAZ\Common\ref" and "VAZ\Common\list" and carry on.
#include "baselib/Check.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace VAZ {

namespace detail {
inline void CheckFailed(const char* path, int line) {
    if (!DoDebug()) _Zv_ASSERT(path, line);
}
// A blank object handed out where a checked access found nothing.
template <class T>
T& Scratch() {
    static T scratch{};
    scratch = T();
    return scratch;
}

// The member types and post-increment of the lists' forward iterators over
// constant values; Derived supplies pre-increment.
template <class Derived, class T>
struct ForwardConstIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    Derived operator++(int) {
        Derived& self = static_cast<Derived&>(*this);
        Derived old = self;
        ++self;
        return old;
    }
};

// The handle member of a list whose copies share their storage: copying it
// acquires, destroying it releases, moving hands it over. Storing a plain
// pointer stores it as it is: the list has already counted it.
template <class P, P* (*Acquire)(P*), void (*Release)(P*)>
class SharedHandle {
public:
    SharedHandle() = default;
    SharedHandle(P* acquired) : p_(acquired) {}
    SharedHandle(const SharedHandle& other) : p_(Acquire(other.p_)) {}
    SharedHandle(SharedHandle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    SharedHandle& operator=(const SharedHandle& other) {
        P* p = Acquire(other.p_);
        Release(p_);
        p_ = p;
        return *this;
    }
    SharedHandle& operator=(SharedHandle&& other) noexcept {
        if (this != &other) {
            Release(p_);
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    SharedHandle& operator=(P* acquired) {
        p_ = acquired;
        return *this;
    }
    ~SharedHandle() { Release(p_); }

    operator P*() const { return p_; }
    P* operator->() const { return p_; }

private:
    P* p_ = nullptr;
};
}  // namespace detail

// ---------------------------------------------------------------------------
template <class T>
class ref {
public:
    ref() = default;
    explicit ref(T* object) : p_(object) {}

    bool isNull() const { return p_ == nullptr; }
    T* get() const { return p_; }

    // A null handle is reported and reads as a blank scratch object, so the
    // caller carries on without touching memory it does not own.
    T& operator*() const { return *operator->(); }
    T* operator->() const {
        if (p_) return p_;
        detail::CheckFailed("VAZ\\Common\\ref", 35);
        return &detail::Scratch<T>();
    }

    friend bool operator==(const ref& a, const ref& b) { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

// ---------------------------------------------------------------------------
template <class T>
class list {
    struct Cell {
        T value;
        Cell* next;
        std::size_t sharers;
    };

public:
    using value_type = T;

    list() = default;

    bool empty() const { return head_ == nullptr; }
    // Number of values (walks the list).
    int Count() const {
        int n = 0;
        for (Cell* c = head_; c; c = c->next) ++n;
        return n;
    }

    // A new first cell holding a copy of `value`; returns the (new) list.
    list Push(const T& value) {
        head_ = new Cell{value, head_, 1};
        return *this;
    }
    list Push(T&& value) {
        head_ = new Cell{std::move(value), head_, 1};
        return *this;
    }
    list PushFront(const T& value) { return Push(value); }

    // The first value (two checked forms).
    T& Top() { return First(202); }
    const T& Top() const { return First(202); }
    T& Head() { return First(290); }
    const T& Head() const { return First(290); }

    // The list after the first value (shares its cells).
    list Tail() const {
        if (!head_) {
            detail::CheckFailed("VAZ\\Common\\list", 203);
            return list();
        }
        return list(Acquire(head_->next));
    }

    // Takes the first value; the list becomes its former rest.
    T Pop() {
        if (!head_) {
            detail::CheckFailed("VAZ\\Common\\list", 269);
            return T();
        }
        T value = head_->value;
        Advance();
        return value;
    }
    // Drops the first value; the list becomes its former rest.
    void Drop() {
        if (!head_) {
            detail::CheckFailed("VAZ\\Common\\list", 279);
            return;
        }
        Advance();
    }
    void Clear() {
        Release(head_);
        head_ = nullptr;
    }

    // Rebuilds the list in the opposite order (new cells; other lists that
    // share the old cells keep their order).
    void Reverse() {
        if (ReverseUnshared()) return;
        list reversed;
        for (Cell* c = head_; c; c = c->next) reversed.Push(c->value);
        *this = std::move(reversed);
    }

    class const_iterator : public detail::ForwardConstIterator<const_iterator, T> {
    public:
        const_iterator() = default;
        const T& operator*() const { return cell_->value; }
        const T* operator->() const { return &cell_->value; }
        using detail::ForwardConstIterator<const_iterator, T>::operator++;
        const_iterator& operator++() {
            if (!cell_) detail::CheckFailed("VAZ\\Common\\list", 203);
            else cell_ = cell_->next;
            return *this;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.cell_ == b.cell_;
        }

    private:
        friend class list;
        explicit const_iterator(Cell* c) : cell_(c) {}
        Cell* cell_ = nullptr;
    };

    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(); }

private:
    explicit list(Cell* acquiredHead) : head_(acquiredHead) {}

    T& First(int line) const {
        if (!head_) {
            detail::CheckFailed("VAZ\\Common\\list", line);
            return detail::Scratch<T>();
        }
        return head_->value;
    }

    // Cells held by this list alone (each reached by one pointer only) are
    // relinked in place: nobody else can see their order.
    bool ReverseUnshared() {
        for (Cell* c = head_; c; c = c->next)
            if (c->sharers != 1) return false;
        Cell* reversed = nullptr;
        while (Cell* c = head_) {
            head_ = c->next;
            c->next = reversed;
            reversed = c;
        }
        head_ = reversed;
        return true;
    }

    void Advance() {
        Cell* old = head_;
        head_ = Acquire(old->next);
        Release(old);
    }

    static Cell* Acquire(Cell* c) {
        if (c) ++c->sharers;
        return c;
    }
    // Iterative, so that releasing a long list never recurses.
    static void Release(Cell* c) {
        while (c && --c->sharers == 0) {
            Cell* next = c->next;
            delete c;
            c = next;
        }
    }

    detail::SharedHandle<Cell, &list::Acquire, &list::Release> head_;
};

}  // namespace VAZ
