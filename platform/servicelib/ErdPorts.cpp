/*
 * Writes data ports and program calls as entities and relations of the global Erd store, with
 * Erd->Name as the calling program, so that name must be set first. QuotedConstantText returns an
 * empty string for text that is no quoted constant, and the two Add functions ignore an empty
 * name, so its result can be passed on unchecked.
 */
#include "servicelib/ErdPorts.h"

#include "baselib/Erd.h"
#include "baselib/Node.h"

void AddErdDataPort(const ErdPortUse& use) {
    const String& program = Erd->Name;
    if (use.portName.isEmpty() || program.isEmpty()) return;
    String name = program;
    name += u".";
    name += use.portName;
    const String kind(u"DATAPORT");
    String direction(use.direction);
    // The stored direction has to be read before the entity is written again below. IN followed by
    // OUT gives INOUT, and a later IN differs from INOUT and so leaves it at INOUT.
    if (const CErdEntity* known = Erd->Entities.GetPtr(kind, name)) {
        const String before = known->GetAttrValue(String(u"Direction"));
        if (!before.isEmpty() && before != direction) direction = String(u"INOUT");
    }
    Erd->Entities.AddProduced(kind, name)
        << Attr(u"Direction", direction, CErdAttr::Text) << Attr(u"PortType", use.portType, CErdAttr::Text)
        << Attr(u"OnlineFlag", use.online, CErdAttr::Boolean) << Attr(u"PortName", use.portName, CErdAttr::Text);
    const String from(u"PROGRAM"), relation(use.relation);
    Erd->Relations.Add(from, program, kind, name, relation);
}

void AddErdProgramCall(const String& target) {
    const String& program = Erd->Name;
    if (target.isEmpty() || program.isEmpty()) return;
    const String from(u"PROGRAM"), kind(u"PROGRAMENTRY"), relation(u"Calls");
    Erd->Entities.Add(kind, target);
    Erd->Relations.Add(from, program, kind, target, relation);
}

String QuotedConstantText(const String& text) {
    const int n = text.len();
    if (n < 2 || (text[0] != u'\'' && text[0] != u'"')) return String();
    const char16_t quote = text[0];
    String value;
    // For 'A''B'X the loop takes A, reads the doubled quote as one, takes B and returns A'B at the
    // closing quote.
    for (int i = 1; i < n; ++i) {
        if (text[i] != quote) {
            value += text[i];
        } else if (i + 1 < n && text[i + 1] == quote) {
            value += quote;  // a doubled quote stands for one
            ++i;
        } else {
            return value;  // the closing quote; a suffix (X, B, ...) is not part of the value
        }
    }
    return String();  // never closed
}

int ForEachEmbeddedNode(CNode* exec, int mark, const std::function<int(CNode&)>& write) {
    int written = 0;
    for (NodeRef* son = exec ? exec->FirstSon() : nullptr; son; son = son->Next()) {
        CNode* held = son->Get();
        if (!held) continue;
        // The mark is tested before the sequence, so a node that matches is handed to `write` and
        // not searched further.
        if (held->IsKindOf(mark))
            written += write(*held);
        else if (held->IsKindOf(CSequence::ClassMark()))
            written += ForEachEmbeddedNode(held, mark, write);
    }
    return written;
}
