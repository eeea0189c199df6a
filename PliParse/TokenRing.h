#pragma once
// The parser's look-ahead ring: the last N tokens read, numbered in reading
// order, token k in slot k mod N. A slot keeps every field of its token but
// not a String: the texts lie one after the other in a text ring of 16-bit
// units that turns with the slots (a token's text is dropped when its slot is
// written again), so storing a token allocates nothing once the rings have
// grown, and the ring costs 60 bytes a token plus its text instead of a whole
// `lex` and a heap block for every text longer than a short string. A ring
// that goes leaves its buffers (up to a size) to the next ring made, so a
// process that parses one program after another grows them once.
#include "DIDAzivo/TokenText.h"
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class PLIPARSE_API TokenRing {
public:
    // `size` slots (at least 1).
    explicit TokenRing(int size);
    ~TokenRing();
    TokenRing(const TokenRing&) = delete;
    TokenRing& operator=(const TokenRing&) = delete;

    int Size() const { return size_; }
    // Writes token number `number`, which must be the count written so far.
    // Both are inline in the parser's token read (per token, and the
    // compiler would not inline them on its own).
    [[gnu::always_inline]] void Store(int number, const lex& token) {
        Slot* slot;
        if (number < size_) {
            if (number == slotCapacity_) GrowSlots();
            slot = &slots_[number];
        } else {
            slot = &slots_[Index(number)];
            // Token number - size_ leaves the ring, its text with it: the
            // oldest text held is the next token's.
            tail_ = size_ == 1 ? head_ : SlotOf(number + 1).textAt;
        }
        const std::u16string_view text = token.text.view();
        slot->start = token.start;
        slot->stop = token.stop;
        slot->kind = std::int32_t(token.kind);
        slot->id = token.id;
        slot->textAt = AppendText(text);
        slot->textLength = std::uint32_t(text.size());
        slot->expanded = token.expanded;
        slot->lineBreak = token.lineBreak;
    }
    // The token `number` as stored; only the last Size() written are held.
    [[gnu::always_inline]] lex Load(int number) const {
        lex token = LoadWithoutText(number);
        const Slot& slot = SlotOf(number);
        if (slot.textLength != 0)
            SetTokenText(token, std::u16string_view(texts_.get() + (slot.textAt & (capacity_ - 1)), slot.textLength));
        return token;
    }
    // The token `number` but for its text, which Text gives where it is kept.
    [[gnu::always_inline]] lex LoadWithoutText(int number) const {
        const Slot& slot = SlotOf(number);
        lex token(lextype(slot.kind), slot.start, slot.stop);
        token.id = slot.id;
        token.expanded = slot.expanded;
        token.lineBreak = slot.lineBreak;
        return token;
    }
    lextype Kind(int number) const { return lextype(SlotOf(number).kind); }
    // The text of token `number` where the ring keeps it.
    std::u16string_view Text(int number) const {
        const Slot& slot = SlotOf(number);
        if (slot.textLength == 0) return {};
        return {texts_.get() + (slot.textAt & (capacity_ - 1)), slot.textLength};
    }
    const Pos& Start(int number) const { return SlotOf(number).start; }
    // Tokens `a` and `b` take one slot.
    bool SameSlot(int a, int b) const { return Index(a) == Index(b); }

private:
    struct Slot {
        Pos start;
        Pos stop;
        std::int32_t kind;
        std::int32_t id;
        std::uint32_t textAt;      // where the text starts in the text ring (see below)
        std::uint32_t textLength;  // in units
        bool expanded;
        bool lineBreak;
    };

    // The slots first made, and the count up to which they grow by doubling.
    static constexpr int kFirstSlots = 256;
    static constexpr int kGrowthLimit = 4096;

    // A division per slot reached would cost more than the test: the ring's
    // usual sizes are powers of two.
    int Index(int number) const { return mask_ >= 0 ? number & mask_ : number % size_; }
    const Slot& SlotOf(int number) const { return slots_[Index(number)]; }
    void GrowSlots();
    // Appends a text; its position in the text ring.
    std::uint32_t AppendText(std::u16string_view text) {
        const auto length = std::uint32_t(text.size());
        const std::uint32_t at = head_;
        if (length == 0) return at;
        // Past the end of the buffer, or not enough room: the slow path
        // (also before the first text, capacity 0 making every text pass the end).
        if ((at & (capacity_ - 1)) + length > capacity_ || at - tail_ + length > capacity_) return AppendTextSlow(text);
        CopyUnits(texts_.get() + (at & (capacity_ - 1)), text.data(), length);
        head_ = at + length;
        return at;
    }
    // Most texts are short: two overlapping moves each, without a call.
    static void CopyUnits(char16_t* to, const char16_t* from, std::uint32_t length) {
        if (length > 8)
            std::memcpy(to, from, length * sizeof(char16_t));
        else if (length >= 4)
            CopyOverlapping<std::uint64_t>(to, from, length);
        else if (length >= 2)
            CopyOverlapping<std::uint32_t>(to, from, length);
        else
            *to = *from;
    }
    // The first and the last words of a text of one to two words.
    template <class Word>
    static void CopyOverlapping(char16_t* to, const char16_t* from, std::uint32_t length) {
        constexpr std::uint32_t kUnits = sizeof(Word) / sizeof(char16_t);
        Word head, tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + length - kUnits, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + length - kUnits, &tail, sizeof tail);
    }
    std::uint32_t AppendTextSlow(std::u16string_view text);
    void GrowTexts(std::size_t needed);

    int size_;
    int mask_;  // size_ - 1 when size_ is a power of two, else -1
    // Raw storage: slots not reached yet cost no memory until written.
    struct FreeRaw {
        void operator()(void* p) const { ::operator delete(p); }
    };
    // Grows to size_ slots as tokens arrive, so a short source does not pay
    // for the whole look-ahead.
    std::unique_ptr<Slot[], FreeRaw> slots_;
    int slotCapacity_ = 0;

    // The text ring: positions count units written (modulo 2^32), a position
    // p lies at texts_[p & (capacity - 1)]. A text never wraps past the end of
    // the buffer: the units left there are skipped. The capacity is a power
    // of two, so positions keep their place modulo it across the 2^32 wrap.
    std::unique_ptr<char16_t[]> texts_;
    std::uint32_t capacity_ = 0;
    std::uint32_t head_ = 0;  // where the next text goes
    std::uint32_t tail_ = 0;  // the oldest text held
};
