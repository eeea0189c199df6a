#pragma once
// Shared by the generator tests: a node's text as RecordingOut logs it, its
// header, and small builders for positioned keywords, names and lists.
#include "NodeTestSupport.h"

#include "VAZ/Generation/GenSink.h"
#include "VAZ/Generation/RecordingOut.h"

#include <initializer_list>
#include <string>

namespace gentest {

inline const std::string& PlaceholderText() {
    static const std::string placeholder = PlaceholderComment().ToConstChar();
    return placeholder;
}

inline std::string Text(CNode& node) {
    RecordingOut out;
    GenerateText(node, out);
    return out.Log();
}
inline std::string Header(CNode& node) { return GenerateHeader(node).ToConstChar(); }

// A keyword seen in the source (present), unchanged unless asked.
inline KeyLex At(int line, int column, bool changed = false) {
    KeyLex key(FileCoordinate(0, line, column), FileCoordinate(0, line, column + 1), 1);
    key.SetChanged(changed);
    return key;
}

inline CpliIdentifier* Id(const char16_t* name) { return new CpliIdentifier(name); }

inline CSequence* Seq(std::initializer_list<CNode*> items) {
    auto* seq = new CSequence();
    for (CNode* item : items) seq->AddNext(item);
    return seq;
}

inline CpliExpr* OmittedItem(CpliExpr* expr) {
    expr->SetAttribute(kOmittedAttribute);
    return expr;
}

// A label whose declaration carries `constructor` (an entry's options).
inline CpliLabel* Label(const char16_t* name, CNode* constructor = nullptr) {
    auto* declare = new CpliControlDeclare(name);
    if (constructor) declare->SetTypeConstructor(constructor);
    auto* label = new CpliLabel();
    label->SetDeclare(declare);
    return label;
}

}  // namespace gentest
