#pragma once
// One I/O statement parsed inside a procedure, with its syntax messages
// named by the token they stand at.
#include "ParseTestSupport.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace io_test {

// A statement and the messages it raises: "number token[#occurrence], ...".
struct MessageCase {
    const char* statement;
    const char* expected;
};

inline std::string Repr(const CNode* node) {
    if (!node) return "null";
    if (node->IsKindOf(CpliIdentifier::ClassMark())) return static_cast<const CpliIdentifier*>(node)->Repr.ToConstChar();
    return node->Name();
}

class IOStatementTest : public ParseTest {
protected:
    static constexpr unsigned kLine = 2;  // the statement's line, one-based

    void ParseStatement(const std::string& statement) { Parse("T: PROC;\n" + statement + "\nEND T;\n"); }

    // Zero-based column of the n-th occurrence of `token` as a whole token;
    // the parse shifts every line one column right.
    static unsigned ColumnOf(std::string_view statement, std::string_view token, int occurrence = 1) {
        auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        const bool isWord = word(token.front());
        for (std::size_t at = statement.find(token); at != std::string_view::npos;
             at = statement.find(token, at + 1)) {
            const std::size_t end = at + token.size();
            if (isWord && ((at > 0 && word(statement[at - 1])) || (end < statement.size() && word(statement[end]))))
                continue;
            if (--occurrence == 0) return unsigned(at + 1);
        }
        ADD_FAILURE() << "no " << token << " in " << statement;
        return 0;
    }

    // "5782 FROM, 5780 (#2" as the fixture writes messages ("5782 2:15, ...").
    static std::string Expected(std::string_view statement, const std::string& list) {
        std::string out;
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) {
            std::istringstream fields(item);
            std::string number, token;
            fields >> number >> token;
            int occurrence = 1;
            if (const std::size_t hash = token.find('#'); hash != std::string::npos && hash > 0) {
                occurrence = std::stoi(token.substr(hash + 1));
                token.resize(hash);
            }
            if (!out.empty()) out += ", ";
            out += number + " " + std::to_string(kLine) + ":" +
                   std::to_string(ColumnOf(statement, token, occurrence) + 1);
        }
        return out;
    }

    // The messages of the parse but for the implicit declarations of the
    // undeclared names the statements use.
    std::string Syntax() const {
        std::string out;
        const std::vector<int> numbers = Numbers();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (numbers[i] == 5822 || numbers[i] == 5934) continue;
            if (!out.empty()) out += ", ";
            out += messages[i];
        }
        return out;
    }

    // Held-back messages reach the table newest first: compare as sets.
    static std::string Sorted(const std::string& list) {
        std::vector<std::string> items;
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ',');) items.push_back(item.substr(item.find_first_not_of(' ')));
        std::sort(items.begin(), items.end());
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
        return out;
    }

    template <std::size_t N>
    void RunMessageCases(const MessageCase (&cases)[N]) {
        for (const MessageCase& c : cases) {
            SCOPED_TRACE(c.statement);
            ParseStatement(c.statement);
            EXPECT_EQ(Sorted(Syntax()), Sorted(Expected(c.statement, c.expected)));
        }
    }

    // The written statements, a one-statement group sequence opened up.
    std::vector<CNode*> Flattened() const {
        std::vector<CNode*> nodes;
        for (CNode* node : Written()) {
            if (node->IsKindOf(CSequence::ClassMark()) && static_cast<CSequence*>(node)->Count() == 1)
                node = static_cast<CSequence*>(node)->First()->Get();
            nodes.push_back(node);
        }
        return nodes;
    }

    // The one statement of class Node that `statement` gives, after no
    // syntax message; null otherwise.
    template <class Node>
    Node* Single(const std::string& statement) {
        ParseStatement(statement);
        const std::vector<CNode*> nodes = Flattened();
        if (nodes.size() != 1 || !nodes[0]->IsKindOf(Node::ClassMark())) {
            ADD_FAILURE() << statement << ": " << nodes.size() << " statements";
            return nullptr;
        }
        return static_cast<Node*>(nodes[0]);
    }

    // A keyword mark of the n-th `token` of the statement (zero-based).
    static void ExpectMarkAt(const KeyLex& mark, std::string_view statement, std::string_view token,
                             int occurrence = 1) {
        EXPECT_TRUE(mark.Present()) << token;
        EXPECT_EQ(mark.Start().Line(), kLine - 1) << token;
        EXPECT_EQ(mark.Start().Column(), ColumnOf(statement, token, occurrence)) << token;
    }

    // The completed attributes with which the end-of-parse pass declared
    // `name` from its use; "(none)" when it did not.
    static std::string ContextualAttributes(const char* name) {
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number == 5934 && m.args.size() == 2 && m.args[1] == String(name)) return m.args[0].ToConstChar();
        return "(none)";
    }
};

}  // namespace io_test
