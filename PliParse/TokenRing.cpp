#include "PliParse/TokenRing.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr std::uint32_t kFirstTextCapacity = 1024;
// The largest buffers a ring leaves to the next one: those of a program of
// about a thousand lines. A larger ring's memory goes back to the heap, for the
// work that follows the parse.
constexpr int kKeptSlots = 4096;
constexpr std::uint32_t kKeptTextUnits = 64 * 1024;

// The buffers the last ring left (the slots as raw memory). One set for the
// process, not one a thread: a thread-local heap buffer of a library the host
// loads at run time trips the leak checker's scan at exit. Never destroyed:
// a ring may go during the process's exit.
struct KeptBuffers {
    std::mutex mutex;
    void* slots = nullptr;
    int slotCapacity = 0;
    std::unique_ptr<char16_t[]> texts;
    std::uint32_t textCapacity = 0;
};

KeptBuffers& Kept() {
    static KeptBuffers* kept = new KeptBuffers;
    return *kept;
}

}  // namespace

TokenRing::TokenRing(int size) : size_(std::max(size, 1)), mask_((size_ & (size_ - 1)) == 0 ? size_ - 1 : -1) {
    KeptBuffers& kept = Kept();
    std::lock_guard lock(kept.mutex);
    slots_.reset(static_cast<Slot*>(std::exchange(kept.slots, nullptr)));
    slotCapacity_ = std::exchange(kept.slotCapacity, 0);
    texts_ = std::move(kept.texts);
    capacity_ = std::exchange(kept.textCapacity, 0);
}

TokenRing::~TokenRing() {
    KeptBuffers& kept = Kept();
    std::lock_guard lock(kept.mutex);
    if (slotCapacity_ <= kKeptSlots && slotCapacity_ > kept.slotCapacity) {
        ::operator delete(kept.slots);
        kept.slots = slots_.release();
        kept.slotCapacity = slotCapacity_;
    }
    if (capacity_ <= kKeptTextUnits && capacity_ > kept.textCapacity) {
        kept.texts = std::move(texts_);
        kept.textCapacity = capacity_;
    }
}

// A small program fits the first slots. Past a larger one the slots take
// their whole size at once: doubling would move every slot each time, and the
// slots not reached yet cost no memory until written.
void TokenRing::GrowSlots() {
    const int wanted = slotCapacity_ == 0 ? kFirstSlots : slotCapacity_ >= kGrowthLimit ? size_ : 2 * slotCapacity_;
    const int capacity = std::min(wanted, size_);
    std::unique_ptr<Slot[], FreeRaw> slots(static_cast<Slot*>(::operator new(std::size_t(capacity) * sizeof(Slot))));
    std::uninitialized_copy_n(slots_.get(), slotCapacity_, slots.get());
    slots_ = std::move(slots);
    slotCapacity_ = capacity;
}

std::uint32_t TokenRing::AppendTextSlow(std::u16string_view text) {
    const auto length = std::uint32_t(text.size());
    // The units a text starting at `head_` skips to stay in one piece.
    auto skipped = [&] {
        const std::uint32_t at = head_ & (capacity_ - 1);
        return at + length > capacity_ ? capacity_ - at : 0;
    };
    const std::uint32_t held = head_ - tail_;
    if (capacity_ == 0 || std::size_t(held) + skipped() + length > capacity_)
        GrowTexts(std::size_t(held) + 2 * std::size_t(length));
    const std::uint32_t at = head_ + skipped();
    std::memcpy(texts_.get() + (at & (capacity_ - 1)), text.data(), length * sizeof(char16_t));
    head_ = at + length;
    return at;
}

// At least `needed` units: the texts held and a new one with the units it may
// skip fit then.
void TokenRing::GrowTexts(std::size_t needed) {
    std::size_t capacity = std::max<std::size_t>(kFirstTextCapacity, std::size_t(capacity_) * 2);
    while (capacity < needed) capacity *= 2;
    if (capacity > std::size_t(1) << 31) throw std::bad_alloc();
    // Not zeroed: the pages past the texts held stay untouched until written.
    std::unique_ptr<char16_t[]> texts(new char16_t[capacity]);
    // The units held keep their positions: copied in runs that end where
    // either buffer ends (the new end is also an end of the old).
    for (std::uint32_t p = tail_; p != head_;) {
        const std::uint32_t from = p & (capacity_ - 1);
        const std::uint32_t run = std::min(head_ - p, capacity_ - from);
        std::memcpy(texts.get() + (p & std::uint32_t(capacity - 1)), texts_.get() + from, run * sizeof(char16_t));
        p += run;
    }
    texts_ = std::move(texts);
    capacity_ = std::uint32_t(capacity);
}
