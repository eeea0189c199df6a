#include "VAZ/Common/SQLEntryPoints.h"

#include "VAZ/Common/ContextStacks.h"
#include "VAZ/Common/EntryPoints.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/ErrorTable.h"

namespace {

// Node marks of the SQL bridge.
constexpr int kGeneratedIf = 3;   // the IF an exception rule stands for
constexpr int kSqlcodeMark = 5;   // cleared on the SQLCODE expression once it is used
constexpr int kSynthetic = 6;     // made by the bridge, not written in the source

constexpr int kBindFromDeclaration = 5;
constexpr int kRefreshBinding = 6;

constexpr int kListFieldsOfTopStructure = 1;
constexpr int kListFieldsAndReport = 2;
constexpr int kStructureAsHostVariable = 5936;  // message: a structure used as one host variable

// ---------------------------------------------------------------- binding

void Describe(CpliDeclare* declaration, int* typeCode, String* name) {
    if (typeCode) *typeCode = genDatatype(declaration->Type, -1);
    if (name) *name = declaration->Repr;
}

void Unbind(SQLHostVariable* variable, int* typeCode, String* name) {
    variable->node = nullptr;
    if (typeCode) *typeCode = sqlNoType;
    if (name) *name = String();
}

void BindFromDeclaration(SQLHostVariable* variable, CNode* node, int* typeCode, String* name) {
    if (!node || !IsNodeKind(node, CpliDeclare::ClassMark())) return Unbind(variable, typeCode, name);
    CpliDeclare* declaration = NodeAs<CpliDeclare>(node);
    auto* var = new CpliVar(declaration);
    var->ExprType = declaration->Type;
    variable->node = var;
    Describe(declaration, typeCode, name);
}

void RefreshBinding(SQLHostVariable* variable, int* typeCode, String* name) {
    CNode* bound = variable->node;
    if (!bound || !IsNodeKind(bound, CpliVar::ClassMark())) return Unbind(variable, typeCode, name);
    if (CpliDeclare* declaration = NodeAs<CpliVar>(bound)->GetDeclare()) Describe(declaration, typeCode, name);
}

// ---------------------------------------------------------------- exception rules

TypeRef RegisteredType(CType* type) {
    CTypeTable* table = GetTypeTable();
    return table ? table->Register(type, nullptr) : TypeRef();
}

// The constants the rules compare with, typed as the comparisons need them.
CpliExpr* Zero() { return new CpliConst(String("0"), RegisteredType(CpliArithmetic::CpliDecFixed(1, 1))); }
CpliExpr* Hundred() { return new CpliConst(String("100"), RegisteredType(CpliArithmetic::CpliDecFixed(3, 0))); }

// A fresh copy of the SQLCODE expression for each use.
CpliExpr* Compare(CNode* sqlcode, CpliBinaryOp::OperationCode op, CpliExpr* constant) {
    return new CpliBinaryOp(op, ToCpliExpr(sqlcode ? sqlcode->Copy() : nullptr), constant);
}

CpliExpr* BuildCondition(CNode* sqlcode, int condition) {
    switch (condition) {
    case 0:  // SQLERROR
        return Compare(sqlcode, CpliBinaryOp::Less, Zero());
    case 1:  // SQLWARNING
        return new CpliBinaryOp(CpliBinaryOp::BitAnd, Compare(sqlcode, CpliBinaryOp::Greater, Zero()),
                                Compare(sqlcode, CpliBinaryOp::NotEqual, Hundred()));
    case 2:  // NOT FOUND
        return Compare(sqlcode, CpliBinaryOp::Equal, Hundred());
    default:
        return nullptr;
    }
}

CpliStatement* BuildAction(int action, const String& target) {
    switch (action) {
    case 0: {  // CALL target: the call as a statement, so THEN holds a statement
        auto* call = new CpliCall();
        call->SetValue(new CpliIdentifier(target));
        auto* statement = new CpliCallStatement();
        statement->SetCall(call);
        return statement;
    }
    case 1: {  // GO TO target
        auto* statement = new CpliGoto();
        statement->SetLabel(new CpliIdentifier(target));
        return statement;
    }
    case 2: {  // ITERATE [target]: a group label is a name node, as the parser makes it
        auto* statement = new CpliIterate();
        if (!target.isEmpty()) statement->SetLabel(new CpliIdentNode(target));
        return statement;
    }
    case 3:
        return new CpliStop();
    default:
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- installation

SQLConfiguration* GetSQLConfiguration() { return dynamic_cast<SQLConfiguration*>((*cfg)["SQL"]); }

CNode* InitializeSQLEntryPoints(CNode* node) {
    // The SQL model loads before us (we link it), so its configuration is
    // there; a process without it simply has no SQL to ask us about.
    if (SQLConfiguration* sql = GetSQLConfiguration()) {
        sql->BindHostVariable = &BindSQLHostVariable;
        sql->BuildWheneverStatement = &BuildSQLWheneverStatement;
        sql->GetStructureFields = &GetSQLStructureFields;
        sql->AlwaysTrue = &SQLAlwaysTrue;
    }
    return node;
}

// ---------------------------------------------------------------- callbacks

bool BindSQLHostVariable(SQLHostVariable* variable, CNode* node, int* typeCode, String* name, int kind) {
    if (!variable) return false;
    if (kind == kBindFromDeclaration) BindFromDeclaration(variable, node, typeCode, name);
    else if (kind == kRefreshBinding) RefreshBinding(variable, typeCode, name);
    return variable->node != nullptr;
}

CNode* BuildSQLWheneverStatement(CNode* sqlcode, int condition, int action, String target) {
    ResetNodeAttribute5(sqlcode);
    CpliExpr* test = BuildCondition(sqlcode, condition);
    if (!test) return nullptr;
    auto* statement = new CpliIf();
    statement->SetCondition(test);
    statement->SetThen(BuildAction(action, target));
    SetSubtreeAttribute6(statement);
    SetNodeAttribute3(statement);
    return statement;
}

CSequence* GetSQLStructureFields(CNode* node, int mode) {
    if (!node || !IsNodeKind(node, CpliVar::ClassMark())) return nullptr;
    CpliDeclare* declaration = NodeAs<CpliVar>(node)->GetDeclare();
    if (!declaration) return nullptr;
    CpliConstructor* constructor = declaration->GetTypeConstructor();
    if (!constructor || !IsNodeKind(constructor, CpliStructureConstructor::ClassMark())) return nullptr;
    CSequence* fields = NodeAs<CpliStructureConstructor>(constructor)->GetFields();
    if (!fields) return nullptr;
    if (mode == kListFieldsOfTopStructure && declaration->GetParent()) return nullptr;
    if (mode == kListFieldsAndReport) ErrorTable->Error(node, kStructureAsHostVariable);
    return fields;
}

bool SQLAlwaysTrue() { return true; }

// ---------------------------------------------------------------- node marks

void SetSubtreeAttribute6(CNode* node) {
    if (!node) return;
    node->SetAttribute(kSynthetic);
    for (NodeRef* son = node->FirstSon(); son; son = son->Next()) SetSubtreeAttribute6(son->Get());
}

void SetNodeAttribute6(CNode* node) {
    if (node) node->SetAttribute(kSynthetic);
}

void SetNodeAttribute3(CNode* node) {
    if (node) node->SetAttribute(kGeneratedIf);
}

void ResetNodeAttribute5(CNode* node) {
    if (node) node->ResetAttribute(kSqlcodeMark);
}
