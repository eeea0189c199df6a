/*
 * Recognises a DL/I call by one of two routes: a builtin subroutine by its description code,
 * another call by the name its callee was declared with.
 */
#include "PliEval/IMSCall.h"

#include "VAZ/Nodes/Nodes.h"

namespace {

const char16_t* const kInterfaceEntries[] = {u"PLITDLI", u"ASMTDLI", u"AIBTDLI", u"CBLTDLI", u"CEETDLI"};

}  // namespace

bool IsIMSCall(const CpliCall* call, String& name) {
    if (auto* builtin = NodeIf<CpliBuiltinSubroutine>(const_cast<CpliCall*>(call))) {
        // A builtin subroutine is settled here and never reaches the name table below.
        if (builtin->description != CpliBuiltinSubroutine::PLITDLI &&
            builtin->description != CpliBuiltinSubroutine::ASMTDLI)
            return false;
        name = String(CpliBuiltinSubroutine::Names[builtin->description]);
        return true;
    }
    auto* callee = call ? NodeIf<CpliVar>(call->GetValue()) : nullptr;
    auto* entry = callee ? NodeIf<CpliControlDeclare>(callee->GetDeclare()) : nullptr;
    if (!entry) return false;
    // Whole names are compared in upper case: plitdli matches, PLITDLIX does not and leaves the
    // caller's name untouched.
    String called(entry->Repr);
    called.Upper();
    for (const char16_t* interface : kInterfaceEntries)
        if (called == String(interface)) {
            name = called;
            return true;
        }
    return false;
}
