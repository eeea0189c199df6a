// Integer constants read into ints (precisions, scales, level numbers,
// repetition factors): a value that does not fit is reported, never wrapped.
#include "ParseTestSupport.h"

#include <climits>

namespace {

using PliParseIntegerConstants = ParseTest;

TEST_F(PliParseIntegerConstants, ValuesBeyondAnIntAreOutOfRange) {
    struct Case {
        const char* source;
        std::vector<std::string> expected;  // the 9340 messages, "line:col"
    };
    const Case cases[] = {
        {"DCL A FIXED BIN(3131313131);", {"9340 1:18"}},
        {"DCL A FIXED DEC(5,99999999999);", {"9340 1:20"}},
        {"DCL 99999999999 S, 2 T CHAR(2);", {"9340 1:6"}},
        {"PUT EDIT(A)(4294967296 A(1));", {"9340 1:14"}},
        {"DCL A FIXED BIN(2147483647);", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Parse(c.source);
        std::vector<std::string> found;
        for (const std::string& m : messages)
            if (m.starts_with("9340 ")) found.push_back(m);
        EXPECT_EQ(found, c.expected);
    }
}

}  // namespace
