// Data ports: the files a program's record and stream I/O statements read or
// write. The walk collects the statements, the direction of every file over
// the whole program and the TITLEs of OPEN statements; after the walk each
// collected statement yields a DATAPORT, or a DECISION when its port is known
// only at run time.
#include "PLIBind/ERD/BindState.h"
#include "VAZ/Common/ContextStacks.h"

namespace {

using namespace bind;

// The texts of the records, made once: a port's records name a dozen of them.
const String kOutText(u"OUT");
const String kInText(u"IN");
const String kInOut(u"INOUT");
const String kDataPort(u"DATAPORT");
const String kDecision(u"DECISION");
const String kProgramKind(u"PROGRAM");
const String kCwid(u"CWID");
const String kPortId(u"PortId");
const String kDirection(u"Direction");
const String kPortType(u"PortType");
const String kFile(u"FILE");
const String kOnlineFlag(u"OnlineFlag");
const String kPortName(u"PortName");
const String kDecisionType(u"DecisionType");
const String kAka(u"AKA");
const String kVariableName(u"VariableName");

struct PortRow {
    const String& direction;  // added to the direction map and the port's default
    String relation;
    String decisionRelation;
};

const PortRow kOut{kOutText, String(u"InsertsDataPort"), String(u"InsertsDataPortDecision")};
const PortRow kUpdate{kOutText, String(u"UpdatesDataPort"), String(u"UpdatesDataPortDecision")};
const PortRow kDelete{kOutText, String(u"DeletesDataPort"), String(u"DeletesDataPortDecision")};
const PortRow kIn{kInText, String(u"ReadsDataPort"), String(u"ReadsDataPortDecision")};
// GET's COPY file: no direction of its own in the map.
const PortRow kCopy{kOutText, String(u"InsertsDataPort"), String(u"InsertsDataPortDecision")};

// The row of a statement that has a port; null for any other.
const PortRow* RowOf(const CNode* statement) {
    const int mark = statement->Mark();
    if (mark == CpliPut::ClassMark() || mark == CpliWrite::ClassMark()) return &kOut;
    if (mark == CpliRewrite::ClassMark()) return &kUpdate;
    if (mark == CpliDelete::ClassMark()) return &kDelete;
    if (mark == CpliRead::ClassMark() || mark == CpliGet::ClassMark()) return &kIn;
    return nullptr;
}

const CNode* DeclarationOf(CNode* node) {
    auto* var = NodeIf<CpliVar>(node);
    return var ? var->GetDeclare() : nullptr;
}

void MergeDirection(const CNode* declaration, const String& direction) {
    auto [at, inserted] = run.directions.try_emplace(declaration, direction);
    if (!inserted && at->second != direction) at->second = kInOut;
}

void CollectTitle(CpliOpen* open) {
    if (!IsPresent(open->GetTitle())) return;
    CNode* file = VariableOf(open->GetFile());
    if (!IsExactly(file, CpliVar::ClassMark())) return;
    auto& titles = run.titles[static_cast<CpliVar*>(file)->GetDeclare()];
    titles.insert(titles.begin(), &open->Title);
}

struct Port {
    NodeRef* ref;
    String name;
    bool ambiguous;
    const CNode* file;  // the declaration of the file that names the port, or null
};

// The direction over the whole program: of the file (whatever names its
// port, the FILE or its TITLE), merged with what the port already holds
// (two files may share one TITLE).
String PortDirection(const Port& port, const PortRow& row, const CErdEntity* known) {
    const String* direction = &row.direction;
    if (port.file)
        if (auto merged = run.directions.find(port.file); merged != run.directions.end()) direction = &merged->second;
    const CErdAttr* before = known ? known->FindAttr(kDirection) : nullptr;
    return !before || before->Value().isEmpty() || before->Value() == *direction ? *direction : kInOut;
}

// The attributes a port's and a decision's entity get.
constexpr std::size_t kPortAttributes = 5;

void PortRecords(const Port& port, const PortRow& row) {
    CNode* node = port.ref->Get();
    String name = programName;
    name += u".";
    name += port.name;
    const String direction = PortDirection(port, row, Erd->Entities.GetPtr(kDataPort, name));
    CErdEntity& entity = Erd->Entities.AddProduced(kDataPort, name);
    entity.ReserveAttrs(kPortAttributes);
    entity << Attr(kDirection, direction, CErdAttr::Text) << Attr(kPortType, kFile, CErdAttr::Text)
           << Attr(kOnlineFlag, false, CErdAttr::Boolean) << Attr(kPortName, port.name, CErdAttr::Text)
           << Attr(kCwid, CwidValue(name, kDataPort, kCwid, node), CErdAttr::Text);
    Erd->Relations.Add(kProgramKind, programName, kDataPort, name, row.relation);
}

void DecisionRecords(NodeRef* entry, const Port& port, const PortRow& row) {
    CNode* node = port.ref->Get();
    const String decision = ValueText(entry->Get());
    String aka = programName;
    aka += u".";
    aka += port.name;
    CErdEntity& entity = Erd->Entities.AddProduced(kDecision, decision);
    entity.ReserveAttrs(kPortAttributes);
    entity << Attr(kCwid, CwidValue(decision, kDecision, kCwid, node), CErdAttr::Text)
           << Attr(kPortId, CwidValue(decision, kDecision, kPortId, node), CErdAttr::Text)
           << Attr(kDecisionType, kDataPort, CErdAttr::Text) << Attr(kAka, aka, CErdAttr::Text)
           << Attr(kVariableName, port.name, CErdAttr::Text);
    // After the entity, which gives the port its id: the decision node keeps it.
    RecordDecision(entry, port.ref, kDataPort, decision);
    Erd->Relations.Add(kProgramKind, programName, kDecision, decision, row.decisionRelation);
}

void PortStep(NodeRef* entry, const Port& port, const PortRow& row) {
    if (!port.ref || !IsPresent(port.ref->Get()) || port.name.isEmpty()) return;
    if (IsVariable(port.ref->Get()) || port.ambiguous)
        DecisionRecords(entry, port, row);
    else
        PortRecords(port, row);
}

// The FILE port, with the TITLE of the file's OPEN statements in its place.
Port FilePort(CpliIOStatement* statement, String name) {
    Port port{&statement->File, std::move(name), false, DeclarationOf(statement->GetFile())};
    CNode* file = VariableOf(statement->GetFile());
    if (run.titles.empty() || !IsExactly(file, CpliVar::ClassMark())) return port;
    auto found = run.titles.find(static_cast<CpliVar*>(file)->GetDeclare());
    if (found == run.titles.end()) return port;
    if (found->second.size() == 1) {
        NodeRef* title = found->second.front();
        return Port{title, ValueText(title->Get()), IsVariable(title->Get()), port.file};
    }
    port.ambiguous = true;
    return port;
}

void BindDataPort(NodeRef* entry, String portName) {
    auto* statement = static_cast<CpliIOStatement*>(entry->Get());
    if (statement->Family() != CpliNode::ClassMark()) return;
    const PortRow* row = RowOf(statement);
    if (!row) return;
    PortStep(entry, FilePort(statement, std::move(portName)), *row);
    if (statement->Mark() != CpliGet::ClassMark()) return;
    auto* get = static_cast<CpliGet*>(statement);
    if (!get->CopyClause.Get()) return;
    PortStep(entry, Port{&get->CopyClause, ValueText(get->CopyClause.Get()), false, DeclarationOf(get->CopyClause.Get())},
             kCopy);
}

}  // namespace

namespace bind {

void CollectIOStatement(CpliStatement* statement) {
    if (auto* open = NodeIf<CpliOpen>(statement); open && IsExactly(statement, CpliOpen::ClassMark())) {
        CollectTitle(open);
        return;
    }
    const PortRow* row = RowOf(statement);
    if (!row) return;
    CNode* file = WrittenFile(static_cast<CpliIOStatement*>(statement));
    if (IsPresent(file) && IsExactly(file, CpliVar::ClassMark()))
        if (const CNode* declaration = DeclarationOf(file)) MergeDirection(declaration, row->direction);
    run.ioStatements->AddNext(statement);
    run.statementPlaces[GetUID(statement)] = StatementPlace{programName, GetProcedure(), GetProcedureRef()};
}

void BindDataPorts() {
    for (CSeqIterator it(run.ioStatements); it; ++it) {
        auto* statement = static_cast<CpliIOStatement*>(*it);
        // Generated decision names start with the statement's own procedure,
        // not the last one the walk left current.
        if (auto known = run.statementPlaces.find(GetUID(statement)); known != run.statementPlaces.end()) {
            programName = known->second.program;
            SetProcedure(known->second.procedure);
            SetProcedureRef(known->second.procedureRef);
        }
        if (CNode* file = WrittenFile(statement); IsPresent(file)) BindDataPort(it.Ref(), ValueText(file));
    }
}

CNode* WrittenFile(CpliIOStatement* statement) {
    const FileCoordinate start = statement->KeyFile.Start();
    const FileCoordinate stop = statement->KeyFile.Stop();
    const bool emptyExtent = start.File() == stop.File() && start.Line() == stop.Line() &&
                             start.Column() == stop.Column() + 1;
    return emptyExtent && NodeIf<CpliPutGet>(statement) ? nullptr : statement->GetFile();
}

}  // namespace bind
