// ENTRY statements: the entry's name is its first label.
#include "VAZ/Nodes/Nodes.h"

CpliLabel* CpliEntry::GetLabel() const {
    // Label marks of other classes before the first label are passed over.
    for (CSeqIterator it(GetLabelMarks()); it; ++it) {
        CNode* mark = it.Node();
        if (mark && IsNodeKind(mark, CpliLabel::ClassMark())) return ToCpliLabel(mark);
    }
    return nullptr;
}

String CpliEntry::GetEntryName() const {
    CpliLabel* label = GetLabel();
    return label ? label->GetLabelName() : String();
}

CpliDeclare* CpliEntry::GetEntryDeclare() const {
    CpliLabel* label = GetLabel();
    return label ? label->GetDeclare() : nullptr;
}
