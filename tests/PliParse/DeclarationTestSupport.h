#pragma once
// Compact text of declaration trees, allocation trees and bounds, so that
// tests compare whole shapes in one line.
#include "VAZ/Nodes/Nodes.h"

#include <string>
#include <vector>

namespace declaration_test {

template <class T>
T* As(const CNode* node) {
    return node && node->IsKindOf(T::ClassMark()) ? static_cast<T*>(const_cast<CNode*>(node)) : nullptr;
}

inline std::string Str(const String& s) { return s.ToConstChar(); }

// Names of a structure's members in braces; "()" marks dimensions:
// "A{B{C},D()}". An unnamed declaration prints as "_".
inline std::string Tree(const CpliDeclare* declaration) {
    if (!declaration) return "null";
    std::string out = declaration->Repr.len() ? Str(declaration->Repr) : "_";
    CpliConstructor* constructor = declaration->GetTypeConstructor();
    if (auto* array = As<CpliArrayConstructor>(constructor)) {
        out += "()";
        constructor = array->GetItem();
    }
    if (auto* structure = As<CpliStructureConstructor>(constructor)) {
        out += "{";
        const char* comma = "";
        for (CSeqIterator it(structure->GetFields()); it; ++it, comma = ",")
            out += comma + Tree(As<CpliDeclare>(*it));
        out += "}";
    }
    return out;
}

// The declarations of a sequence, separated by blanks.
inline std::string Trees(const CSequence* declarations) {
    std::string out;
    for (CSeqIterator it(declarations); it; ++it)
        out += (out.empty() ? "" : " ") + Tree(As<CpliDeclare>(*it));
    return out;
}

// An expression as written, for the shapes bounds take: names, constants,
// "*", prefix minus and calls without arguments.
inline std::string Expr(const CNode* node) {
    if (!node) return "null";
    if (auto* name = As<CpliIdentifier>(node)) return Str(name->Repr);
    if (auto* constant = As<CpliConst>(node)) return Str(constant->Value);
    if (As<CpliAsterisk>(node)) return "*";
    if (auto* unary = As<CpliUnaryOp>(node)) return "-" + Expr(unary->GetOperand());
    return node->Name();
}

// "lower:upper" with " REFER x" after a bound that has one.
inline std::string Bound(const CpliBound* bound) {
    if (!bound) return "null";
    std::string out = Expr(bound->GetBound());
    if (bound->GetReferTo()) out += " REFER " + Expr(bound->GetReferTo());
    return out;
}

inline std::string Dimensions(const CSequence* dimensions) {
    std::string out;
    for (CSeqIterator it(dimensions); it; ++it) {
        auto* dimension = As<CpliDimension>(*it);
        out += (out.empty() ? "" : ",") + Bound(dimension->GetLowerBound()) + ":" + Bound(dimension->GetUpperBound());
    }
    return out;
}

}  // namespace declaration_test
