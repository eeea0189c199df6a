#pragma once
// Builtin calls built by hand with typed arguments, typed by the dispatcher,
// and written back as text for tables of cases.
//
// A call:  "ADD(FIXED DEC(7,2); FIXED BIN(15); #5)"  arguments split at ';'
//   a type notation (support/TypeNotation.h) is a variable of that type;
//   "#3", "#-1", "#2.5E0" are constants (FIXED DEC(n,q), or FLOAT DEC for
//   an exponent); "NONE" is an argument without a type. A name is looked
//   up in the builtin name table; "%94" is the id 94 itself.
// The outcome, written back:
//   result    the call's type in type notation, or ERROR(tag)@where for an
//             error type (where: call, 1, 2, ... or none)
//   messages  "5023@call(ABS)" each, space-separated, in the order raised;
//             a warning starts with "w"
//   casts     per argument "-" when it is the argument as built, else the
//             types of the casts around it, outermost first, joined by "<"
//   id        the call's builtin id afterwards
#include "support/TypeNotation.h"

#include "RAROrer/ContextStack.h"
#include "RAROrer/Process.h"
#include "RAROrer/TypesCast/BuiltinsFrame.h"
#include "RAROrer/TypesCast/TypesCast.h"
#include "RAROrer/VisitMark.h"
#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "VAZ/DeclareAttributes/BuiltinNames.h"
#include "baselib/ErrorTable.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// One row of a table of builtin calls.
struct BuiltinCase {
    const char* call;
    const char* result;
    const char* messages = "";
    const char* casts = "";  // empty: every argument stays as built
    int id = -1;             // -1: the id the call was built with
    const char* dialect = "IBM_VISUAL_AGE_20";
};

inline std::ostream& operator<<(std::ostream& out, const BuiltinCase& c) {
    return out << c.call << " [" << c.dialect << "]";
}

class BuiltinCalls {
public:
    BuiltinCalls() {
        SetProgram(program_);
        ErrorTable->Reset();
        savedDialect_ = PLICfg->GetDialect();
    }
    ~BuiltinCalls() {
        PLICfg->SetDialect(savedDialect_);
        ErrorTable->Reset();
        SetProgram(nullptr);
    }

    // The call written in the notation above, its arguments typed and marked
    // typed as the walk leaves them.
    CpliBuiltinCall* Build(const std::string& text) {
        const std::size_t open = text.find('(');
        const std::string name = text.substr(0, open);
        const int id = name[0] == '%' ? std::stoi(name.substr(1)) : int(BuiltinFunctionId(String(name)));
        auto* call = new CpliBuiltinCall(CpliBuiltinCall::BuiltinDescription(id), String(name));
        call->SetNodeStart(FileCoordinate(1, 1, 1));
        arguments_.clear();
        if (open != std::string::npos) {
            auto* list = new CSequence();
            const std::string inside = text.substr(open + 1, text.rfind(')') - open - 1);
            std::size_t start = 0;
            while (start <= inside.size() && !inside.empty()) {
                std::size_t end = inside.find(';', start);
                if (end == std::string::npos) end = inside.size();
                CpliExpr* argument = Argument(Trim(inside.substr(start, end - start)));
                argument->SetNodeStart(FileCoordinate(1, 1, 10 * int(arguments_.size() + 1)));
                list->AddNext(argument);
                arguments_.push_back(argument);
                start = end + 1;
            }
            call->SetArguments(list);
        }
        return call;
    }

    // Types the call as the walk does: under context code 3.
    CpliBuiltinCall* Type(const std::string& text, const char* dialect = "IBM_VISUAL_AGE_20") {
        PLICfg->SetDialect(String(dialect));
        CpliBuiltinCall* call = Build(text);
        ContextScope scope(ctxBuiltinCall);
        TypesCastBuiltin(call);
        return call;
    }

    std::string Result(CpliBuiltinCall* call) const {
        CpliType* type = GetExprType(call);
        auto* error = NodeIf<CpliErrorType>(type);
        if (!error) return TypeNotation(type);
        if (error->errorTag == CpliErrorType::tNONE) return "ERROR";
        return "ERROR(" + std::to_string(int(error->errorTag)) + ")@" + Where(error->NodeStart());
    }

    std::string Messages() const {
        std::string text;
        for (const ReportedMessage& m : ErrorTable->Messages()) {
            if (!text.empty()) text += " ";
            if (m.severity == sevWarning) text += "w";
            text += std::to_string(m.number) + "@" + Where(m.where);
            if (!m.args.empty()) text += "(" + std::string(m.args[0].ToConstChar()) + ")";
        }
        return text;
    }

    std::string Casts(CpliBuiltinCall* call) const {
        std::string text;
        bool any = false;
        for (std::size_t i = 0; i < arguments_.size(); ++i) {
            if (i) text += "; ";
            CNode* node = GetBuiltinArgument(call, int(i + 1));
            std::string chain;
            while (auto* cast = NodeIf<CpliCast>(node)) {
                if (!chain.empty()) chain += "<";
                chain += TypeNotation(GetExprType(cast));
                node = cast->Source.Get();
            }
            any = any || !chain.empty();
            text += chain.empty() ? "-" : chain;
        }
        return any ? text : "";
    }

    std::string UnitOf(CpliBuiltinCall* call) const {
        auto* error = NodeIf<CpliErrorType>(GetExprType(call));
        return error ? error->origin.ToConstChar() : "";
    }

    CpliExpr* ArgumentAsBuilt(int i) const { return arguments_.at(std::size_t(i - 1)); }
    CpliProgram* program() const { return program_; }

private:
    static std::string Trim(std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    CpliExpr* Argument(const std::string& text) {
        CpliExpr* argument = nullptr;
        if (text == "NONE") {
            argument = new CpliVar();
        } else if (text[0] == '#') {
            const std::string value = text.substr(1);
            argument = new CpliConst(String(value), TypeRef());
            SetExprType(argument, ConstantType(value));
        } else {
            argument = new CpliVar();
            SetExprType(argument, ParseTypeNotation(text, program_->TypeTable));
        }
        argument->VisitMark = kTyped;
        return argument;
    }

    static CpliArithmetic* ConstantType(const std::string& value) {
        int digits = 0, decimals = -1;
        for (char c : value) {
            if (c == 'E' || c == 'e') break;
            if (c == '.') decimals = 0;
            else if (c >= '0' && c <= '9') {
                ++digits;
                if (decimals >= 0) ++decimals;
            }
        }
        if (value.find_first_of("Ee") != std::string::npos) return CpliArithmetic::CpliDecFloat(unsigned(digits));
        return CpliArithmetic::CpliDecFixed(unsigned(digits), decimals < 0 ? 0 : decimals);
    }

    std::string Where(const FileCoordinate& at) const {
        if (at == FileCoordinate(1, 1, 1)) return "call";
        for (std::size_t i = 0; i < arguments_.size(); ++i)
            if (at == arguments_[i]->NodeStart()) return std::to_string(i + 1);
        return "none";
    }

    NodeArena arena_;
    NodeArena::Scope scope_{arena_};
    CpliProgram* program_ = new CpliProgram();
    std::vector<CpliExpr*> arguments_;
    String savedDialect_;
};

// A table of builtin calls: each row typed and compared as a whole.
class BuiltinTyping : public ::testing::TestWithParam<BuiltinCase> {
protected:
    void Check(const BuiltinCase& c) {
        BuiltinCalls calls;
        CpliBuiltinCall* call = calls.Type(c.call, c.dialect);
        EXPECT_EQ(calls.Result(call), c.result);
        EXPECT_EQ(calls.Messages(), c.messages);
        EXPECT_EQ(calls.Casts(call), c.casts);
        const int built = int(calls.Build(c.call)->description);
        EXPECT_EQ(int(call->description), c.id < 0 ? built : c.id);
    }
};
