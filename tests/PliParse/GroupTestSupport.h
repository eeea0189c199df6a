#pragma once
// Whole parses of DO, SELECT and CALL statements inside a procedure, with
// the messages that concern them.
#include "ParseTestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace group_test {

template <class T>
T* As(CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? static_cast<T*>(node) : nullptr;
}

// A name or constant as written; "-" for none, "call" and "expr" for the
// other expressions.
inline std::string Text(const CNode* node) {
    if (!node) return "-";
    if (node->IsKindOf(CpliIdentifier::ClassMark())) return static_cast<const CpliIdentifier*>(node)->Repr.ToConstChar();
    if (node->IsKindOf(CpliConst::ClassMark())) return static_cast<const CpliConst*>(node)->Value.ToConstChar();
    if (node->IsKindOf(CpliCallOrSlice::ClassMark())) return "call";
    return "expr";
}

// Class names of a sequence's entries ("null" for an emptied slot).
inline std::string Kinds(const CSequence* statements) {
    std::string text;
    for (CSeqIterator it(statements); it; ++it)
        text += std::string(text.empty() ? "" : " ") + (*it ? (*it)->Name() : "null");
    return text;
}

class GroupParseTest : public ParseTest {
protected:
    // The written statements of `lines` inside a procedure whose statement
    // is line 1; the lines start in column 2 (see Parse).
    std::vector<CNode*> Body(const std::string& lines) {
        Parse("P: PROC;\n" + lines + "\nEND P;");
        return Written();
    }

    // The messages in position order, without those of the implicit
    // declarations of the undeclared names the sources use.
    std::vector<std::string> Raised() const {
        std::vector<std::string> raised;
        for (const std::string& m : messages)
            if (!m.starts_with("5822 ") && !m.starts_with("5934 ")) raised.push_back(m);
        std::stable_sort(raised.begin(), raised.end(),
                         [](const std::string& a, const std::string& b) { return Position(a) < Position(b); });
        return raised;
    }

private:
    static std::pair<int, int> Position(const std::string& m) {
        return {std::stoi(m.substr(m.find(' ') + 1)), std::stoi(m.substr(m.find(':') + 1))};
    }
};

}  // namespace group_test
