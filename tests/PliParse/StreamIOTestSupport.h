#pragma once
// PUT, GET and FORMAT statements parsed inside a procedure.
#include "IOStatementTestSupport.h"

namespace io_test {

class StreamStatementTest : public IOStatementTest {
protected:
    // The written items of a list: names, or class names.
    static std::string Items(const CSequence* list) {
        if (!list) return "none";
        std::string out;
        for (CSeqIterator it(list); it; ++it) out += (out.empty() ? "" : " ") + Repr(*it);
        return out;
    }

    // Statements that fail: each expected message is raised, and no node of
    // class Node is built. Other messages may come out as well: the
    // dispatcher goes on to try the statement as an assignment.
    template <class Node, std::size_t N>
    void RunFailureCases(const MessageCase (&cases)[N]) {
        for (const MessageCase& c : cases) {
            SCOPED_TRACE(c.statement);
            ParseStatement(c.statement);
            const std::string reported = Syntax();
            std::istringstream expected(Expected(c.statement, c.expected));
            for (std::string item; std::getline(expected, item, ',');)
                EXPECT_NE(reported.find(item.substr(item.find_first_not_of(' '))), std::string::npos)
                    << item << " in " << reported;
            for (CNode* node : Flattened()) EXPECT_FALSE(node->IsKindOf(Node::ClassMark())) << node->Name();
        }
    }
};

}  // namespace io_test
