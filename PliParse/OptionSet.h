#pragma once
// The options of one I/O statement as they are read: which option words were
// accepted so far, the duplicate check (5685) and the check against options
// that the new one excludes (5711). Options are numbered by their position in
// the statement family's word table; a conflict table holds, per option, the
// options that may not precede it (the relation need not be symmetric).
#include "PliParse/Export.h"
#include "VAZ/Common/Lex.h"
#include "VAZ/DeclareAttributes/Int256.h"
#include "baselib/String.h"

#include <initializer_list>

// The set of option numbers `options` (for tables written in code).
constexpr _int256_ OptionBits(std::initializer_list<int> options) {
    _int256_ set;
    for (const int option : options) set.Set(option);
    return set;
}

class PLIPARSE_API OptionSet {
public:
    // `conflicts` and `words` hold `count` rows each and outlive the set
    // (they are the statement family's static tables).
    OptionSet(const _int256_* conflicts, const char16_t* const* words, int count)
        : conflicts_(conflicts), words_(words), count_(count) {}

    // Accepts `option` unless it was given already (5685) or an option in
    // its conflict row was given (5711 listing those), both at `where`.
    // Callers go on parsing the option either way.
    bool Add(int option, const Pos& where);

    bool Has(int option) const { return seen_.Is(option); }
    const _int256_& Seen() const { return seen_; }
    _int256_ Conflicts(int option) const { return conflicts_[option]; }
    int Count() const { return count_; }

    String Name(int option) const { return String(words_[option]); }
    // " 'A' 'B'": each option of `options` in table order, blank-led and quoted.
    String ConflictText(const _int256_& options) const;

private:
    _int256_ seen_;
    const _int256_* conflicts_;
    const char16_t* const* words_;
    int count_;
};
