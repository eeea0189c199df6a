#pragma once
// The typing rules the walk dispatches to, and the state they share. Each
// rule takes the son reference that holds its node, so that it can replace
// the node in its owner.
#include "RAROrer/Export.h"
#include "RAROrer/TypesCast/Type.h"
#include "RAROrer/TypesCast/TypesCast.h"
#include "VAZ/Nodes/Nodes.h"

// Messages of the typing rules.
enum TypingMessage : int {
    msgNonComputationalArithmetic = 5011,
    msgAssignmentNotConvertible = 5012,
    msgBinaryPrecisionTooLarge = 5013,
    msgFloatDecimalPrecisionTooLarge = 5014,
    msgFloatBinaryPrecisionTooLarge = 5015,
    msgNonComputationalBitOperand = 5016,
    msgNotComparable = 5017,
    msgReturnNotConvertible = 5018,
    msgNonComputationalConcat = 5036,
    msgConcatNotGraphic = 5037,
    msgConcatNotCharacter = 5038,
    msgConcatNotBit = 5039,
    msgInitialNotConvertible = 5040,
    msgLocatorNotPointer = 5046,
    msgLocatedAutomatic = 5047,
    msgArgumentCount = 5048,
    msgArgumentNotConvertible = 5049,
    msgCalledEntryDeclared = 5052,
    msgConcatNoStringType = 5056,
    msgOperandEntryCalled = 5077,
    msgSourceEntryCalled = 5078,
    msgNotAssignable = 5079,
    msgStructureWithScalarMember = 5084,
    msgStructureToScalar = 5085,
    msgStructureMemberCount = 5086,
    msgStructureArrayMismatch = 5087,
    msgStructureMemberNotConvertible = 5088,
    msgStructureDimensions = 5089,
    msgArgumentOmitted = 5091,
    msgOmittedParameterDeclared = 5092,
    msgEntryCalled = 5093,
    msgNotPseudovariable = 5094,
    msgByNameNoMatch = 5095,
    msgConditionNotBit = 5097,
    msgGenericNoMatch = 5099,
    msgGenericLooseMatch = 5100,
    msgTypeNotDescribable = 5103,
    msgGraphicComparedWithOther = 5105,
    msgGraphicOrdering = 5106,
    msgTitleNotCharacter = 5107,
    msgScalarToStructure = 5110,
};

// ---- Walk state
RARORER_API void SetInitialTargetType(CType* type);
RARORER_API CType* GetInitialTargetType();

// ---- Rules
void TypesCastVar(NodeRef* ref);
void TypesCastSlice(NodeRef* ref);
void TypesCastLocator(NodeRef* ref);
void TypesCastFetch(NodeRef* ref);
void TypesCastReturn(NodeRef* ref);
void TypesCastAssignment(NodeRef* ref);
void TypesCastCall(NodeRef* ref);
void TypesCastBinaryOp(NodeRef* ref);
// Arithmetic operators: operand step, the operation's rule, conversion step.
void TypesCastArithmetic(CpliBinaryOp* op);
// The result type of an arithmetic operation on two arithmetic types.
RARORER_API CpliArithmetic* ArithmeticResult(int operation, CType* left, CType* right);
// The conversion of a comparison operand by its cast code (1 to 16).
RARORER_API CpliExpr* ComparisonCast(int code, CpliExpr* operand, CpliExpr* other);
// The declaration step (type, base check, members) and the INITIAL values of
// a DECLARE statement.
void TypesCastDeclaration(NodeRef* ref);
void TypesCastInitials(CpliDeclareStatement* statement);

RARORER_API bool IsAssignmentTarget(CNode* node, bool report);
RARORER_API bool TypesCastStructureAssignment(CpliAssignment* assignment);
// Bits a type contributes to a bit operation; -1 when a string's length is
// not known.
RARORER_API int BitLengthOf(CType* type);

// ---- Declaration types from constructors
RARORER_API void BuildDeclareType(CpliDeclare* declare, CTypeTable* table);
RARORER_API TypeRef BuildType(NodeRef* constructor, CTypeTable* table);
RARORER_API TypeRef BoundType(CpliBound* bound, CTypeTable* table);

// ---- Shared pieces
// An error type made by the unit `path` about `where`.
CpliErrorType* MakeErrorType(const char* path, CpliErrorType::ErrorTypeTag tag, CNode* where);
// The contextual call of an entry value: a call of `value` with `arguments`
// (a new empty list when null) replaces the node `ref` holds and is typed;
// `message` is raised on the value with its name; a call left untyped gets
// an error type of `path`. Returns the call.
CpliCall* CallInPlace(NodeRef* ref, CpliVar* value, CSequence* arguments, int message, const char* path,
                      CpliErrorType::ErrorTypeTag tag);
// The same for a reference expression: the call is made of the variable the
// expression designates, with a slice's subscripts; null, after 5010 and
// with the tree unchanged, when it designates no variable.
CpliCall* CallReferenceInPlace(NodeRef* ref, int message, const char* path, CpliErrorType::ErrorTypeTag tag);
// Replaces the expression `ref` holds by its conversion to `target`.
void ConvertInPlace(NodeRef* ref, CType* target);
// 3.32 conversions of decimal digits to binary ones.
int DecimalToBinaryPrecision(int p);
int DecimalToBinaryScale(int q);
int DecimalFloatToBinary(int p);
