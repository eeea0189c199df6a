#include "PliParse/OptionSet.h"

#include "PliParse/Diagnostics.h"

namespace {
constexpr int kDuplicateOption = 5685;
constexpr int kConflictingOption = 5711;
}  // namespace

bool OptionSet::Add(int option, const Pos& where) {
    if (Has(option)) {
        SyntaxError(where, kDuplicateOption, Name(option));
        return false;
    }
    const _int256_ clash = conflicts_[option] & seen_;
    if (!clash.IsNull()) {
        // The text starts with the blank that parts its words; the message
        // has its own blank in front of it.
        SyntaxError(where, kConflictingOption, Name(option), ConflictText(clash).Substr(1));
        return false;
    }
    seen_.Set(option);
    return true;
}

String OptionSet::ConflictText(const _int256_& options) const {
    String text;
    for (int option = 0; option < count_; ++option) {
        if (!options.Is(option)) continue;
        text += u' ';
        text += u'\'';
        text += String(words_[option]);
        text += u'\'';
    }
    return text;
}
