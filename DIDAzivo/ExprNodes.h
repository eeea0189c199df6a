#pragma once
// The expression trees of the macro language. A %-statement's or macro
// procedure's expression is parsed once into these typed nodes (the parser
// inserts every conversion) and evaluated as often as the statement runs.
// Nodes belong to the run's pool (MacroState); those of a statement of open
// text are released when it ends, the others with the run.
#include "DIDAzivo/MacroObjects.h"
#include "DIDAzivo/MacroValue.h"
#include "DIDAzivo/Export.h"
#include "VAZ/Common/Lex.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum MacroExprKind : int {
    mkBinop = 0, mkUnop = 1, mkConst = 2, mkCompiledVar = 3, mkLocal = 4, mkCall = 5, mkVarRef = 6,
    mkConv = 7, mkDeferredRef = 8, mkSkip = 9, mkStepFits = 10,
};

class DIDAZIVO_API MacroExpr {
public:
    MacroExpr(const MacroType& type, int kind, const Pos& pos) : type(type), kind(kind), pos(pos) {}
    MacroExpr(const MacroExpr&) = delete;
    MacroExpr& operator=(const MacroExpr&) = delete;
    virtual ~MacroExpr();

    // Trace lines, `indent` blanks first; children indented by 4 more.
    virtual void Dump(std::u16string& out, int indent) const;
    virtual MacroValue Evaluate();
    // 0 ordinary, 1 builtin or procedure call, 2 a call whose type is known
    // only when it runs.
    virtual int EvalCategory() const { return 0; }

    MacroType type;
    int kind;
    Pos pos;
    int height = 1;  // nodes on the longest path down (bounded by the parser)
};

using MacroExprList = std::vector<MacroExpr*>;

class DIDAZIVO_API BinopExpr : public MacroExpr {
public:
    BinopExpr(int op, const MacroType& result, const MacroType& operandType, MacroExpr* left, MacroExpr* right,
              const Pos& pos);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;

    int op;
    MacroType operandType;
    MacroExpr* left;
    MacroExpr* right;
};

class DIDAZIVO_API UnopExpr : public MacroExpr {
public:
    enum : int { Plus = 0, Minus = 1, NotOp = 2 };
    UnopExpr(int op, const MacroType& type, MacroExpr* operand, const Pos& pos);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;

    int op;
    MacroExpr* operand;
};

class DIDAZIVO_API ConstExpr : public MacroExpr {
public:
    ConstExpr(const MacroType& type, const lex& token);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;

    lex token;
    std::optional<MacroValue> value;  // converted on the first evaluation
};

class DIDAZIVO_API CompiledVarExpr : public MacroExpr {
public:
    CompiledVarExpr(MacroVariable* variable, const Pos& pos);
    CompiledVarExpr(const MacroType& type, MacroVariable* variable, const Pos& pos);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;
    // An assignment to the variable (its local value inside a procedure).
    void Store(const MacroValue& value);

    MacroVariable* variable;
    String name;
};

class DIDAZIVO_API LocalExpr : public MacroExpr {
public:
    LocalExpr(const MacroType& type, int local, const Pos& pos, bool isParameter = false);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;
    void Store(const MacroValue& value) { StoreSlot(local, value); }
    // An assignment to slot `local` of the running invocation (no node needed).
    static void StoreSlot(int local, const MacroValue& value);
    // "1" when the invocation gave the parameter (PARMSET).
    MacroValue IsSet() const;

    bool isParameter;
    int local;
};

// `name` and, when any argument is a constant, "(" the constants' texts
// separated by "," ")": the text of a call as its trace and a forced
// replacement of the name show it.
String NameWithConstantArguments(const String& name, const MacroExprList& arguments);

class DIDAZIVO_API CallExpr : public MacroExpr {
public:
    CallExpr(const MacroRoutine* callee, MacroExprList extra, MacroExprList arguments, const Pos& pos);
    MacroValue Evaluate() override;
    int EvalCategory() const override { return 1; }
    // NameWithConstantArguments of the callee's name.
    virtual String CallText() const;

    const MacroRoutine* callee;
    MacroExprList extra;
    MacroExprList arguments;
    String text;
    bool countReported = false;  // the parser reported the argument count (5549)
};

class DIDAZIVO_API VarRefExpr : public MacroExpr {
public:
    VarRefExpr(const MacroType& type, MacroVariable* variable, MacroExprList subscripts, const Pos& pos);
    MacroValue Evaluate() override;
    void Store(const MacroValue& value);
    // The element the subscripts select (first subscript fastest); a
    // subscript outside its bounds is reported (5896) and its lower bound used.
    long long Index();

    MacroVariable* variable;
    MacroExprList subscripts;
    bool isLocal;
    int localNumber;

private:
    MacroValue* Element();
};

class DIDAZIVO_API ConvExpr : public MacroExpr {
public:
    ConvExpr(int conversion, MacroExpr* operand, const MacroType& target);
    void Dump(std::u16string& out, int indent) const override;
    MacroValue Evaluate() override;

    int conversion;
    MacroExpr* operand;
};

class DIDAZIVO_API SkipExpr : public MacroExpr {
public:
    SkipExpr(const MacroType& type, const Pos& pos) : MacroExpr(type, mkSkip, pos) {}
    MacroValue Evaluate() override;
};

// A call of a macro procedure through its entry variable; its type is the
// place's expected type until it runs.
class DIDAZIVO_API MacroProcCallExpr : public MacroExpr {
public:
    MacroProcCallExpr(const MacroType& type, MacroVariable* callee, MacroExprList arguments, const Pos& pos);
    MacroValue Evaluate() override;
    int EvalCategory() const override { return 2; }
    // The result type of the procedure bound to the entry, CHAR when none is.
    MacroType ResultType() const;

    MacroVariable* callee;
    MacroExprList arguments;
    String callText;
};

// A name that read as an undeclared variable; if a procedure of that name
// is defined before it runs, it becomes a call (5982, once).
class DIDAZIVO_API DeferredRefExpr : public MacroExpr {
public:
    DeferredRefExpr(MacroVariable* variable, CompiledVarExpr* variableNode, MacroProcCallExpr* callNode,
                    const Pos& pos);
    MacroValue Evaluate() override;

    int state = 3;  // 3 a variable, 5 a call
    CompiledVarExpr* variableNode;
    MacroProcCallExpr* callNode;
    MacroVariable* variable;
};

// ---------------------------------------------------------------------------
// Runs a compiled macro procedure (installed by the procedure machinery).
using MacroProcedureRunner = std::function<MacroValue(const MacroRoutine& routine, const MacroExprList& extra,
                                                      const MacroExprList& arguments, const String& text,
                                                      const Pos& at)>;
DIDAZIVO_API void SetMacroProcedureRunner(MacroProcedureRunner runner);

// Allocation in the run's pool.
template <class T, class... A>
T* NewMacroNode(A&&... args);

// Token classes of the operators.
DIDAZIVO_API bool IsPrefixOperator(int kind);
DIDAZIVO_API bool IsComparisonOperator(int kind);
DIDAZIVO_API int UnopCodeForToken(int kind);
DIDAZIVO_API int BinopCodeForToken(int kind);

// The conversion between two types (5861/5862 at `pos` for arrays).
DIDAZIVO_API int SelectConversion(const MacroType& from, const MacroType& to, const Pos& pos);
// `node` converted to `to` when its type differs.
DIDAZIVO_API MacroExpr* ConvertTo(MacroExpr* node, const MacroType& to);
DIDAZIVO_API BinopExpr* BuildEquals(MacroExpr* left, MacroExpr* right, const Pos& pos);
DIDAZIVO_API MacroExpr* BuildOrChain(const MacroExprList& list, const Pos& pos);
// The argument a parameter gets from its KEYS default (CHAR, converted for a
// FIXED parameter), or null when it has none; 5906 for an array parameter.
DIDAZIVO_API MacroExpr* KeyDefaultArgument(const MacroRoutine& routine, std::size_t parameter);
// The call's arguments with the KEYS defaults in the places left empty.
DIDAZIVO_API void AddKeyDefaults(const MacroRoutine& routine, MacroExprList& arguments, const Pos& pos);
// A builtin or procedure call with defaults, counts and conversions applied;
// null when the call is dropped (HBOUND/LBOUND count).
DIDAZIVO_API MacroExpr* BuildCall(const MacroType& type, const MacroRoutine* callee, MacroExprList extra,
                                  MacroExprList arguments, const Pos& pos);
// The value a builtin call yields.
DIDAZIVO_API MacroValue EvaluateBuiltin(CallExpr& call);
// The trace of a tree as text.
DIDAZIVO_API String DumpMacroExpr(const MacroExpr& node, int indent = 0);

#include "DIDAzivo/MacroState.h"

template <class T, class... A>
T* NewMacroNode(A&&... args) {
    return Macro().pool.New<T>(std::forward<A>(args)...);
}
