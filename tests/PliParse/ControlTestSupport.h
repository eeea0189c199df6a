#pragma once
// Whole parses of control, condition and thread statements, compared in a
// compact written form: each statement as a line of text, the messages other
// than those of the generated main procedure and of implicit declarations.
#include "ParseTestSupport.h"

#include <string>
#include <vector>

namespace control_test {

template <class T>
const T* As(const CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? static_cast<const T*>(node) : nullptr;
}

inline std::string Show(const CNode* node);

inline std::string ShowList(const CNode* node) {
    std::string out;
    for (CSeqIterator it(As<CSequence>(node)); it; ++it) out += (out.empty() ? "" : ",") + Show(*it);
    return out;
}

inline std::string Parenthesised(const CNode* node) { return "(" + Show(node) + ")"; }

// " WORD(value)" when the value is there.
inline std::string Option(const char* word, const CNode* value) {
    return value ? std::string(" ") + word + Parenthesised(value) : "";
}

inline std::string ShowCondition(const CpliCondition* condition) {
    std::string out = condition->GetName().ToConstChar();
    if (condition->GetParameters()) out += "(" + ShowList(condition->GetParameters()) + ")";
    return out;
}

// Units in braces, so that a dangling ELSE shows which IF took it.
inline std::string ShowIf(const CpliIf* s) {
    std::string out = "IF " + Show(s->GetCondition()) + " THEN {" + Show(s->GetThen()) + "}";
    if (s->GetElse()) out += " ELSE {" + Show(s->GetElse()) + "}";
    return out;
}

inline std::string ShowStatement(const CNode* node) {
    if (auto* s = As<CpliOn>(node))
        return "ON " + ShowCondition(s->GetCondition()) + (s->snap ? " SNAP" : "") +
               (s->GetUnit() ? " " + Show(s->GetUnit()) : " SYSTEM");
    if (auto* s = As<CpliSignal>(node)) return "SIGNAL " + ShowCondition(s->GetCondition());
    if (auto* s = As<CpliRevert>(node)) return "REVERT " + ShowCondition(s->GetCondition());
    if (As<CpliResignal>(node)) return "RESIGNAL";
    if (auto* s = As<CpliGoto>(node)) return "GOTO " + Show(s->GetLabel());
    if (auto* s = As<CpliIf>(node)) return ShowIf(s);
    if (auto* s = As<CpliAssignment>(node)) return Show(s->GetDest()) + "=" + Show(s->GetSrc());
    if (As<CpliStop>(node)) return "STOP";
    if (auto* s = As<CpliWait>(node))
        return "WAIT(" + ShowList(s->GetEvents()) + ")" + (s->GetEventCount() ? Parenthesised(s->GetEventCount()) : "");
    if (auto* s = As<CpliLeave>(node)) return "LEAVE" + (s->GetLabel() ? " " + Show(s->GetLabel()) : "");
    if (auto* s = As<CpliIterate>(node)) return "ITERATE" + (s->GetLabel() ? " " + Show(s->GetLabel()) : "");
    if (auto* s = As<CpliReturn>(node)) return "RETURN" + (s->GetValue() ? Parenthesised(s->GetValue()) : "");
    if (As<CpliExit>(node)) return "EXIT";
    if (auto* s = As<CpliDelay>(node)) return "DELAY" + Parenthesised(s->GetDelay());
    if (auto* s = As<CpliFetch>(node))
        return "FETCH " + ShowList(s->GetProcedures()) + Option("SET", s->GetPointer()) + Option("TITLE", s->GetTitle());
    if (auto* s = As<CpliRelease>(node)) return "RELEASE " + ShowList(s->GetProcedures());
    if (auto* s = As<CpliDisplay>(node))
        return "DISPLAY" + Parenthesised(s->GetMessage()) + Option("EVENT", s->GetEvent()) +
               Option("REPLY", s->GetReply());
    if (auto* s = As<CpliWaitThread>(node)) return "WAIT THREAD" + Parenthesised(s->GetThread());
    if (auto* s = As<CpliDetach>(node)) return "DETACH THREAD" + Parenthesised(s->GetThread());
    if (auto* s = As<CpliAttach>(node))
        return "ATTACH " + Show(s->GetEntry()) + Option("THREAD", s->GetThread()) + Option("ENV", s->GetStackSize());
    if (As<CpliEmpty>(node)) return ";";
    return node->Name();
}

// Statements, references and the few expressions the tests write.
inline std::string Show(const CNode* node) {
    if (!node) return "-";
    if (auto* e = As<CpliIdentifier>(node)) return e->Repr.ToConstChar();
    if (auto* e = As<CpliIdentNode>(node)) return e->Repr.ToConstChar();
    if (auto* e = As<CpliConst>(node)) return e->Value.ToConstChar();
    if (As<CpliAsterisk>(node)) return "*";
    if (auto* e = As<CpliRoughOf>(node)) return Show(e->GetLeftPart()) + "." + Show(e->GetRightPart());
    if (auto* e = As<CpliLocator>(node)) return Show(e->GetLeftPart()) + "->" + Show(e->GetRightPart());
    if (auto* e = As<CpliBinaryOp>(node))
        return Show(e->GetLeft()) + e->OpName.ToConstChar() + Show(e->GetRight());
    return ShowStatement(node);
}

// A statement written alone, its written form and its messages.
struct Case {
    const char* source;
    const char* statements;             // each written statement, joined by " | "
    std::vector<std::string> messages;  // "number line:col" as written (the parse shifts one column)
};

class ControlParse : public ParseTest {
protected:
    // Written statements of the last parse.
    std::string WrittenText() const {
        std::string out;
        for (const CNode* node : Written()) out += (out.empty() ? "" : " | ") + Show(node);
        return out;
    }

    // The messages of the last parse but the generated main procedure's and
    // those of implicit declarations, columns as written.
    std::vector<std::string> OwnMessages() const {
        std::vector<std::string> own;
        for (const ReportedMessage& m : ErrorTable->Messages())
            if (m.number != 5827 && m.number != 5822 && m.number != 5934)
                own.push_back(std::to_string(m.number) + " " + std::to_string(m.where.Line() + 1) + ":" +
                              std::to_string(m.where.Column()));
        return own;
    }

    // The text of the message that declared an undeclared name from its use
    // (it lists the attributes), "" when there is none.
    std::string ContextualDeclaration(const std::string& name) const {
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            const std::string text = m.text.ToConstChar();
            if (m.number == 5934 && text.find(" " + name + " ") != std::string::npos) return text;
        }
        return "";
    }

    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Parse(c.source);
            EXPECT_EQ(WrittenText(), c.statements) << c.source;
            EXPECT_EQ(OwnMessages(), c.messages) << c.source;
        }
    }

    // The first written statement of the last parse as a T.
    template <class T>
    const T* First() const {
        const auto written = Written();
        return written.empty() ? nullptr : As<T>(written.front());
    }
};

}  // namespace control_test
