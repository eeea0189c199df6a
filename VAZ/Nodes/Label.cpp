// Statement labels.
#include "VAZ/Nodes/Nodes.h"

#include <algorithm>
#include <limits>

// Takes a label's name from its declaration and turns its subscript text into an int, stopping at
// the first non-digit.
String CpliLabel::GetLabelName() const { return GetDeclare()->Repr; }

int CpliLabel::SubscriptValue() const {
    const String subscript = GetSubscript();
    const std::u16string_view text = subscript.view();
    const bool negative = !text.empty() && text.front() == u'-';
    const bool signed_ = !text.empty() && (text.front() == u'-' || text.front() == u'+');
    constexpr long long kLargest = std::numeric_limits<int>::max();
    long long value = 0;
    for (char16_t c : text.substr(signed_ ? 1 : 0)) {
        if (c < u'0' || c > u'9') break;
        // Clamping at each digit keeps the next multiplication within long long, so 99999999999
        // ends as 2147483647.
        value = std::min(value * 10 + (c - u'0'), kLargest);
    }
    return int(negative ? -value : value);
}
