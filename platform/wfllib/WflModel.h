#pragma once
// The WFL job model: a job's declarations, statements and expressions as the
// analyses read them, and the open decisions on the values a job only knows
// when it runs (a program title, a file name, a file title). Nodes own their
// sons; references across the tree (a variable's declaration, a GO's target,
// a file equation's file) are plain pointers into the same job.
#include "wfllib/Export.h"

#include <memory>
#include <string>
#include <vector>

// Node kinds, numbered as the analyses test them.
enum class WflKind : int {
    Job = 1,
    Expr = 3,  // an empty expression (a parameter left out)
    Declaration = 4,
    InitializedDeclaration = 5,
    Variable = 6,
    SimpleStmt = 8,
    If = 9,
    Do = 10,
    Go = 12,
    Return = 13,
    Abort = 14,
    Stop = 15,
    While = 16,
    Compound = 17,
    Display = 18,
    Case = 20,
    CaseItem = 21,
    PathName = 24,
    FuncCall = 28,
    Binary = 29,
    Unary = 30,
    Const = 31,
    Run = 32,
    SubroutineDecl = 33,
    RoutineCall = 34,
    Assign = 35,
    Start = 37,
    Block = 39,
    FileDecl = 42,
    FileEquation = 46,
    NameAttr = 48,
    SystemDecl = 50,
    Compile = 52,
    Bind = 66,
    Empty = 67,
    ParameterDecl = 79,
    UnknownValue = 90,
};

// Value types of declarations and expressions.
enum class WflType : int { Boolean = 0, Integer = 1, Real = 2, String = 3, File = 4, Subroutine = 7, None = -1 };

// Binary operator codes.
enum WflBinaryOp : int {
    wopAdd = 0, wopSubtract = 1, wopMultiply = 2, wopDivide = 3, wopDiv = 4, wopMod = 5, wopAnd = 6,
    wopConcat = 7, wopOn = 8, wopOr = 10, wopEqual = 11, wopImplies = 12, wopLess = 13, wopNotGreater = 14,
    wopGreater = 15, wopNotLess = 16, wopEqualAlt = 17, wopNotEqual = 18, wopLessAlt = 19, wopGreaterAlt = 20,
    wopEquivalent = 21, wopIs = 22, wopIsnt = 23,
};
// Unary operator codes.
enum WflUnaryOp : int { wopNot = 0, wopPlus = 1, wopMinus = 2, wopStar = 3 };

struct WflPosition {
    int line = 0;    // from 1; 0 for a node the analysis made
    int column = 0;  // from 1
};

class WFLLIB_API CwflNode {
public:
    CwflNode(WflKind kind, WflPosition start) : start(start), stop(start), kind_(kind) {}
    virtual ~CwflNode();
    CwflNode(const CwflNode&) = delete;
    CwflNode& operator=(const CwflNode&) = delete;
    WflKind Kind() const { return kind_; }

    WflPosition start;
    WflPosition stop;

private:
    WflKind kind_;
};

class CwflDeclaration;
class CwflStmt;

class WFLLIB_API CwflExpr : public CwflNode {
public:
    CwflExpr(WflKind kind, WflPosition at, WflType type) : CwflNode(kind, at), type(type) {}
    WflType type;  // None when the reader could not tell
};

// A literal: "TRUE"/"FALSE", digits, a string with its double quotes, or
// "*" (type None).
class WFLLIB_API CwflConst : public CwflExpr {
public:
    CwflConst(WflPosition at, WflType type, std::string value)
        : CwflExpr(WflKind::Const, at, type), value(std::move(value)) {}
    std::string value;
};

class WFLLIB_API CwflVariable : public CwflExpr {
public:
    CwflVariable(WflPosition at, CwflDeclaration* declaration);
    CwflDeclaration* declaration;
};

class WFLLIB_API CwflBinary : public CwflExpr {
public:
    CwflBinary(WflPosition at, WflType type, int op, std::unique_ptr<CwflExpr> left, std::unique_ptr<CwflExpr> right)
        : CwflExpr(WflKind::Binary, at, type), op(op), left(std::move(left)), right(std::move(right)) {}
    ~CwflBinary() override;  // frees long chains without recursion
    int op;
    std::unique_ptr<CwflExpr> left, right;
};

class WFLLIB_API CwflUnary : public CwflExpr {
public:
    CwflUnary(WflPosition at, WflType type, int op, std::unique_ptr<CwflExpr> operand)
        : CwflExpr(WflKind::Unary, at, type), op(op), operand(std::move(operand)) {}
    ~CwflUnary() override;
    int op;
    std::unique_ptr<CwflExpr> operand;
};

class WFLLIB_API CwflFuncCall : public CwflExpr {
public:
    CwflFuncCall(WflPosition at, std::string name) : CwflExpr(WflKind::FuncCall, at, WflType::None), name(std::move(name)) {}
    std::string name;  // as written
    std::vector<std::unique_ptr<CwflExpr>> arguments;
};

// A part of a title: a name, or an expression written "#name", "#"literal""
// or "#(expression)".
struct WFLLIB_API WflTitlePart {
    std::string name;
    std::unique_ptr<CwflExpr> expression;
    bool IsExpression() const { return expression != nullptr; }
};

// A file or program title: [(usercode)] part/part/... [ON family].
class WFLLIB_API CwflPathName : public CwflNode {
public:
    explicit CwflPathName(WflPosition at) : CwflNode(WflKind::PathName, at) {}
    bool asterisk = false;                   // written "*title": no user code
    std::unique_ptr<WflTitlePart> userCode;  // null without one
    std::vector<WflTitlePart> parts;
    bool trailingEquals = false;             // a last "=" part
    std::unique_ptr<WflTitlePart> family;    // the ON family; null without one
    bool IsStatic() const;
};

// NAME = value in an attribute list; a title attribute holds a path.
class WFLLIB_API CwflNameAttr : public CwflNode {
public:
    CwflNameAttr(WflPosition at, std::string name) : CwflNode(WflKind::NameAttr, at), name(std::move(name)) {}
    std::string name;  // upper case
    std::unique_ptr<CwflPathName> path;
    std::unique_ptr<CwflExpr> value;  // when the value is not a title
};

class WFLLIB_API CwflDeclaration : public CwflNode {
public:
    CwflDeclaration(WflKind kind, WflPosition at, std::string name, WflType type)
        : CwflNode(kind, at), name(std::move(name)), type(type) {}
    std::string name;
    WflType type;
    std::unique_ptr<CwflExpr> initial;                     // variables
    std::unique_ptr<CwflPathName> title;                   // files: the own title (FILE F = title)
    std::vector<std::unique_ptr<CwflNameAttr>> attributes;  // files: (TITLE = ..., ...)
    bool byValue = false;                                   // subroutine parameters
};

class WFLLIB_API CwflSubroutineDecl : public CwflDeclaration {
public:
    CwflSubroutineDecl(WflPosition at, std::string name)
        : CwflDeclaration(WflKind::SubroutineDecl, at, std::move(name), WflType::Subroutine) {}
    std::vector<std::unique_ptr<CwflDeclaration>> parameters;
    std::unique_ptr<CwflStmt> body;
};

// FILE name (attributes) in the task equations of RUN, START, COMPILE, BIND.
class WFLLIB_API CwflFileEquation : public CwflNode {
public:
    explicit CwflFileEquation(WflPosition at) : CwflNode(WflKind::FileEquation, at) {}
    CwflDeclaration* file = nullptr;                  // a job's FILE, or ownFile
    std::unique_ptr<CwflDeclaration> ownFile;         // the program's internal file, declared here
    std::vector<std::unique_ptr<CwflNameAttr>> attributes;
};

class WFLLIB_API CwflStmt : public CwflNode {
public:
    CwflStmt(WflKind kind, WflPosition at) : CwflNode(kind, at) {}
    std::vector<std::string> labels;
    std::string keyword;  // a simple statement's first word
};

class WFLLIB_API CwflIfStmt : public CwflStmt {
public:
    explicit CwflIfStmt(WflPosition at) : CwflStmt(WflKind::If, at) {}
    std::unique_ptr<CwflExpr> condition;
    std::unique_ptr<CwflStmt> thenStatement, elseStatement;
};

// DO statement UNTIL condition, and WHILE condition DO statement.
class WFLLIB_API CwflLoopStmt : public CwflStmt {
public:
    CwflLoopStmt(WflKind kind, WflPosition at) : CwflStmt(kind, at) {}
    std::unique_ptr<CwflExpr> condition;
    std::unique_ptr<CwflStmt> body;
};

// BEGIN ... END: a compound statement, or a block when it declares.
class WFLLIB_API CwflCompoundStmt : public CwflStmt {
public:
    CwflCompoundStmt(WflKind kind, WflPosition at) : CwflStmt(kind, at) {}
    std::vector<std::unique_ptr<CwflDeclaration>> declarations;
    std::vector<std::unique_ptr<CwflStmt>> statements;
};

struct WFLLIB_API WflCaseItem {
    WflPosition start;
    std::vector<std::unique_ptr<CwflExpr>> values;
    std::unique_ptr<CwflStmt> statement;
};

class WFLLIB_API CwflCaseStmt : public CwflStmt {
public:
    explicit CwflCaseStmt(WflPosition at) : CwflStmt(WflKind::Case, at) {}
    std::unique_ptr<CwflExpr> selector;
    std::vector<WflCaseItem> items;
    std::unique_ptr<CwflStmt> otherwise;
};

class WFLLIB_API CwflAssignStmt : public CwflStmt {
public:
    explicit CwflAssignStmt(WflPosition at) : CwflStmt(WflKind::Assign, at) {}
    std::unique_ptr<CwflVariable> target;
    std::unique_ptr<CwflExpr> source;
};

class WFLLIB_API CwflGoStmt : public CwflStmt {
public:
    CwflGoStmt(WflPosition at, std::string label) : CwflStmt(WflKind::Go, at), label(std::move(label)) {}
    std::string label;
};

// DISPLAY expression.
class WFLLIB_API CwflExprStmt : public CwflStmt {
public:
    CwflExprStmt(WflKind kind, WflPosition at) : CwflStmt(kind, at) {}
    std::unique_ptr<CwflExpr> expression;
};

class WFLLIB_API CwflRoutineCallStmt : public CwflStmt {
public:
    CwflRoutineCallStmt(WflPosition at, CwflSubroutineDecl* routine)
        : CwflStmt(WflKind::RoutineCall, at), routine(routine) {}
    CwflSubroutineDecl* routine;
    std::vector<std::unique_ptr<CwflExpr>> arguments;
};

// RUN, START, COMPILE and BIND: the title of what it starts, its
// parameters and its file equations.
class WFLLIB_API CwflTaskStmt : public CwflStmt {
public:
    CwflTaskStmt(WflKind kind, WflPosition at) : CwflStmt(kind, at) {}
    std::unique_ptr<CwflPathName> title;
    std::vector<std::unique_ptr<CwflExpr>> parameters;
    std::vector<std::unique_ptr<CwflFileEquation>> equations;
};

// An open decision: the node where a value only the run knows stands (a
// title path, a file declaration, a file attribute), the values found for it
// and whether they are all it can take.
struct WFLLIB_API CDecision {
    const CwflNode* node = nullptr;
    std::vector<std::string> values;
    bool resolved = false;
};

class WFLLIB_API CwflJob : public CwflNode {
public:
    explicit CwflJob(WflPosition at) : CwflNode(WflKind::Job, at) {}
    std::string title;
    std::vector<std::unique_ptr<CwflDeclaration>> parameters;
    std::vector<std::unique_ptr<CwflDeclaration>> declarations;
    std::vector<std::unique_ptr<CwflStmt>> statements;
    // Null until the reader or an analysis makes the list.
    std::unique_ptr<std::vector<std::unique_ptr<CDecision>>> decisions;
    // System values the job reads (their declarations, made on first use).
    std::vector<std::unique_ptr<CwflDeclaration>> systemDeclarations;
};
