// Statement ports: the walks from a port's expressions down to the data
// items it moves, and the handlers of the I/O statements and of the CICS
// interface block.
#include "PLIRules/GDF/Ports.h"

#include "PLIRules/Driver.h"
#include "PLIRules/GDF/Relations.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Nodes/Nodes.h"
#include "servicelib/GdfDB.h"
#include "servicelib/Hooks.h"

namespace {

// The CICS interface block variable stands for its declaration in records.
constexpr int kStandsForDeclaration = 11;  // flag bit 0x800

// Directions are compared by value below, and the entity and kind texts are passed to GdfDB to be
// turned into its types, so their spelling is significant.
const String kIn(u"IN"), kOut(u"OUT"), kInOut(u"INOUT");
const String kProgramEntry(u"PROGRAMENTRY"), kDataPort(u"DATAPORT");
const String kFile(u"FILE"), kConsole(u"CONSOLE"), kCall(u"CALL"), kUsing(u"USING");

// Null when no maps are current or the write switch is off, so one test lets the walks stop before
// they do any work.
GdfMaps* WritingMaps() {
    GdfMaps* maps = CurrentGdfMaps();
    return maps && maps->write ? maps : nullptr;
}

String NameOf(const CpliDeclare* declaration) { return declaration ? declaration->Repr.ToString() : String(); }

// A name already set wins, which keeps texts such as "DISPLAY REPLY" and the names of outer ports.
// The port is taken by value, so the caller's copy stays unnamed for the next item.
PortText Named(PortText port, const CpliDeclare* declaration) {
    if (port.name.isEmpty()) port.name = NameOf(declaration);
    return port;
}

PortText CallPort(const String& direction, const CpliDeclare* entry, bool dynamic) {
    return {direction, kProgramEntry, kCall, NameOf(entry), dynamic};
}

// How an argument is passed at `position`: BYVALUE hands the data out only.
String ArgumentDirection(CpliDeclare* entry, long position) { return IsByValue(entry, position) ? kOut : kInOut; }

// The one expression a wrapper stands for: a conversion, a repeated string,
// a qualified field or an array reference; null for anything else.
CNode* Unwrapped(CNode* node) {
    if (auto* cast = NodeIf<CpliCast>(node)) return cast->GetSource();
    if (auto* repeated = NodeIf<CpliDupStr>(node)) return repeated->GetItem();
    if (auto* of = NodeIf<CpliOf>(node)) return of->GetField();
    if (auto* slice = NodeIf<CpliSlice>(node)) return slice->GetValue();
    return nullptr;
}

// A wrapper with nothing inside does not count, except for a repetition. ForEachUnwrapped relies
// on this test having passed: for any other node it would call `walk` with null.
bool IsWrapper(CNode* node) { return Unwrapped(node) || NodeIf<CpliDuplicate>(node); }

// Calls `walk` with each expression `node` stands for after its wrappers.
template <class Walk>
void ForEachUnwrapped(CNode* node, Walk&& walk) {
    if (auto* duplicate = NodeIf<CpliDuplicate>(node)) {
        for (CSeqIterator it(duplicate->GetItems()); it; ++it) walk(*it);
    } else {
        walk(Unwrapped(node));
    }
}

// Walks each argument of a call of another program with that entry's port,
// the argument count giving each its position from 0.
template <class Walk>
void ForEachCallArgument(CpliCall* call, const PortText& port, Walk&& walk) {
    // The maps are used unchecked, so callers must have tested them first, as GenExprPorts and
    // GenDataPorts do through WritingMaps.
    GdfMaps& maps = *CurrentGdfMaps();
    CpliDeclare* entry = GetDeclareByNode(call, true);
    if (!entry) return;
    // The outer position is saved because calls nest: in F(A, G(B)) the count is 1 when G is
    // reached, B is counted as 0 within G, and the count returns to 1 afterwards.
    const int saved = maps.argumentCount;
    maps.argumentCount = 0;
    for (CSeqIterator it(NodeIf<CSequence>(call->Arguments.Get())); it; ++it) {
        walk(CallPort(ArgumentDirection(entry, maps.argumentCount), entry, port.dynamic), *it);
        ++maps.argumentCount;
    }
    maps.argumentCount = saved;
}

CSequence* ArgumentsOf(CNode* node) {
    auto* call = NodeIf<CpliCall>(node);
    return call ? NodeIf<CSequence>(call->Arguments.Get()) : nullptr;
}

// The FILE keyword as written: a GET or PUT without FILE gets the standard
// file under an empty keyword extent.
bool FileWritten(CpliIOStatement* statement) {
    const KeyLex& key = statement->KeyFile;
    if (!key.Present()) return false;
    const FileCoordinate start = key.Start(), stop = key.Stop();
    // An empty extent ends one column before it starts, for example start column 10 and stop
    // column 9 on the same line of the same file.
    const bool empty = start.File() == stop.File() && start.Line() == stop.Line() && start.Column() == stop.Column() + 1;
    return !(empty && NodeIf<CpliPutGet>(statement));
}

PortText FilePort(const String& direction, CNode* file) {
    // The name is left empty to be filled later from the file's declaration or its titles. IsVar
    // is a hook that may not be set; without it the name counts as fixed.
    return {direction, kDataPort, kFile, String(), file && IsVar ? IsVar(file) : false};
}

// A data-list item without its conversion and its repetitions.
CNode* DataItem(CNode* item) {
    // The result is null when a repetition holds no items. GenDataPorts and RelateExpressions both
    // return at once on a null item, so the callers need no test of their own.
    if (auto* cast = NodeIf<CpliCast>(item)) item = cast->GetSource();
    while (auto* repeated = NodeIf<CpliDoDuplicate>(item)) {
        NodeRef* first = repeated->GetItems() ? repeated->GetItems()->First() : nullptr;
        item = first ? first->Get() : nullptr;
    }
    return item;
}

// Where the data of `declaration` meets a port. A function's value lies
// nowhere in the storage model: it meets the port once, at location 0.
LocationList PortLocations(LocationList locations, CpliDeclare* declaration) {
    // Only an entry gets the substitute place: without it the list would stay empty, and a
    // function's value would have no location to be recorded at. Other data without locations
    // keeps its empty list.
    if (locations.empty() && declaration && NodeIf<CpliEntryConstructor>(declaration->GetTypeConstructor()))
        locations.push_back({0, long(declaration->GetSize())});
    return locations;
}

}  // namespace

void GenExprPorts(const PortText& port, CNode* expression, CNode* statement) {
    GdfMaps* maps = WritingMaps();
    if (!maps || !expression) return;
    if (IsWrapper(expression))
        return ForEachUnwrapped(expression, [&](CNode* inner) { GenExprPorts(port, inner, statement); });
    if (auto* declaration = NodeIf<CpliDeclare>(expression))
        return WritePortRecords(Named(port, declaration), statement, declaration, declaration,
                                PortLocations(maps->GetDeclareLocations(declaration), declaration));
    if (auto* reference = NodeIf<CpliVar>(expression)) {
        CpliDeclare* declaration = reference->GetDeclare();
        if (!declaration) return;
        // The interface block variable is made by the export and stands nowhere in the source, so
        // the record names its declaration; an ordinary reference is recorded as itself.
        CNode* data = reference->GetAttribute(kStandsForDeclaration) ? static_cast<CNode*>(declaration) : reference;
        return WritePortRecords(Named(port, declaration), statement, data, declaration,
                                PortLocations(maps->GetReferenceLocations(reference), declaration));
    }
    if (auto* operation = NodeIf<CpliBinaryOp>(expression)) {
        // What an operator computes goes out; nothing comes back into its operands.
        PortText operand = port;
        // In an INOUT argument A + B both operands become OUT, because the receiver can change
        // only the temporary result. An IN port keeps its direction.
        if (operand.direction == kInOut) operand.direction = kOut;
        GenExprPorts(operand, operation->GetLeft(), statement);
        GenExprPorts(operand, operation->GetRight(), statement);
        return;
    }
    if (NodeIf<CpliConst>(expression)) {
        // A constant has no declaration and no storage, so it bypasses WritePortRecords and is
        // added directly, with zeros in the last two places. It is recorded as Out whatever the
        // port's direction, since nothing can be stored into it.
        GdfDB::AddExtRelation(statement, nullptr, expression, GdfDB::Dir::Out, GdfDB::GetEntityType(port.entity),
                              GdfDB::GetPortType(port.kind), port.name, maps->argumentCount, maps->entryName,
                              port.dynamic, 0, 0);
        return;
    }
    CSequence* arguments = ArgumentsOf(expression);
    if (!arguments) return;
    // A built-in is no port of its own: its arguments meet the outer port, and each moves the
    // position on by one.
    if (NodeIf<CpliBuiltinCall>(expression)) {
        for (CSeqIterator it(arguments); it; ++it) {
            GenExprPorts(port, *it, statement);
            ++maps->argumentCount;
        }
        return;
    }
    auto* call = NodeAs<CpliCall>(expression);
    // Arguments of another program meet that program, not the outer port, so ForEachCallArgument
    // supplies a new port for each. Only the dynamic flag is carried over.
    if (!arguments->IsEmpty())
        return ForEachCallArgument(call, port, [&](const PortText& argumentPort, CNode* argument) {
            GenExprPorts(argumentPort, argument, statement);
        });
    // A function reference without arguments: its value comes in under its
    // own name, and the entry itself goes out under the outer port's.
    CpliDeclare* entry = GetDeclareByNode(call, true);
    if (!entry) return;
    // For a function F at a port named P this makes two records of the same entry: OUT under the
    // name P and IN under the name F. If the outer port has no name, the first one takes F as
    // well.
    GenExprPorts({kOut, kProgramEntry, kCall, port.name, port.dynamic}, entry, statement);
    GenExprPorts(CallPort(kIn, entry, port.dynamic), entry, statement);
}

void GenDataPorts(const PortText& port, CNode* portExpression, CNode* data, CNode* statement) {
    GdfMaps* maps = WritingMaps();
    if (!maps || !portExpression || !data) return;
    // The port side is unwrapped completely before the data side, so each port expression is
    // combined with each data item. Below these two tests neither side is a wrapper.
    if (IsWrapper(portExpression))
        return ForEachUnwrapped(portExpression, [&](CNode* inner) { GenDataPorts(port, inner, data, statement); });
    if (IsWrapper(data))
        return ForEachUnwrapped(data, [&](CNode* inner) { GenDataPorts(port, portExpression, inner, statement); });
    auto* portReference = NodeIf<CpliVar>(portExpression);
    auto* dataReference = NodeIf<CpliVar>(data);
    if (portReference && dataReference) {
        CpliDeclare* file = portReference->GetDeclare();
        CpliDeclare* declaration = dataReference->GetDeclare();
        if (!declaration) return;
        const LocationList locations = maps->GetReferenceLocations(dataReference);
        // The titles are looked up by the file's declaration, so all references to one file share
        // them. Without an entry the port takes the declared name of the file, unless it already
        // has one.
        const auto titles = maps->fileTitles.find(file);
        if (titles == maps->fileTitles.end())
            return WritePortRecords(Named(port, file), statement, data, declaration, locations);
        // A file opened under TITLEs meets the outside under each of them.
        for (CNode* title : titles->second) {
            PortText titled = port;
            // The name comes from the title's value through a hook; without the hook it stays
            // empty. A title held in a variable is marked dynamic, since its value is known only
            // at run time.
            titled.name = GetValueConstORVar ? GetValueConstORVar(title) : String();
            titled.dynamic = IsVar ? IsVar(title) : false;
            WritePortRecords(titled, statement, data, declaration, locations);
        }
        return;
    }
    if (auto* operation = NodeIf<CpliBinaryOp>(portExpression)) {
        GenDataPorts(port, operation->GetLeft(), data, statement);
        GenDataPorts(port, operation->GetRight(), data, statement);
        return;
    }
    if (auto* operation = NodeIf<CpliBinaryOp>(data)) {
        // The operands are separate data items and take successive positions: with the count at 0,
        // the left one is recorded at 0 and a plain right one at 1. The operands of a port
        // expression above share one position.
        GenDataPorts(port, portExpression, operation->GetLeft(), statement);
        ++maps->argumentCount;
        GenDataPorts(port, portExpression, operation->GetRight(), statement);
        return;
    }
    // The port side is tried first, and the first side with an argument list ends the method; the
    // recursion reaches the other one. When neither side has one, as with a constant item, nothing
    // is written.
    for (const bool onPortSide : {true, false}) {
        CNode* side = onPortSide ? portExpression : data;
        CSequence* arguments = ArgumentsOf(side);
        if (!arguments) continue;
        auto walk = [&](const PortText& argumentPort, CNode* argument) {
            if (onPortSide) GenDataPorts(argumentPort, argument, data, statement);
            else GenDataPorts(argumentPort, portExpression, argument, statement);
        };
        if (NodeIf<CpliBuiltinCall>(side)) {
            for (CSeqIterator it(arguments); it; ++it) {
                walk(port, *it);
                // The position counts data items, so the arguments of a built-in on the port side
                // leave it alone.
                if (!onPortSide) ++maps->argumentCount;
            }
        } else {
            ForEachCallArgument(NodeAs<CpliCall>(side), port, walk);
        }
        return;
    }
}

void GenInterfaceBlockPort(CpliDeclare* entry, CNode* statement) {
    // This asks for the current maps rather than the writing ones: the positions set at the end
    // must also move on when the switch is off. Only GenExprPorts tests the switch.
    GdfMaps* maps = CurrentGdfMaps();
    if (!maps || !maps->cicsBlockDeclaration) return;
    if (!maps->cicsBlockVariable) {
        // Made once per export; it stands at no place of the source.
        maps->cicsBlockVariable = new CpliVar(maps->cicsBlockDeclaration);
        maps->cicsBlockVariable->SetAttribute(kStandsForDeclaration);
    }
    const String kind = NodeIf<CpliCall>(statement) ? kCall : kUsing;
    GenExprPorts({kInOut, kProgramEntry, kind, NameOf(entry), false}, maps->cicsBlockVariable, statement);
    // The block takes the first place, so the arguments and parameters that follow are counted
    // from 1.
    maps->argumentCount = 1;
    maps->parameterPosition = 1;
}

void GenDisplayPorts(CpliDisplay* statement) {
    if (CNode* reply = statement->GetReply())
        GenDataPorts({kIn, String(), kConsole, String(u"DISPLAY REPLY"), false}, reply, reply, statement);
}

void GenPutGetPorts(CpliPutGet* statement) {
    CSequence* items = statement->GetDataList();
    GdfMaps* maps = CurrentGdfMaps();
    if (!items || !maps) return;
    auto* get = NodeIf<CpliGet>(statement);
    const String& direction = get ? kIn : kOut;
    CNode* file = statement->GetFile();
    const bool toFile = FileWritten(statement);
    for (CSeqIterator it(items); it; ++it) {
        CNode* item = DataItem(*it);
        // STRING replaces the file, so data moves between two items of the program and becomes a
        // relation, not a port: GET goes from the text to the item, PUT from the item to the text.
        // The -1 leaves the kind to RelateExpressions.
        if (statement->GetKeyString().Present()) {
            CNode* text = statement->GetStringClause();
            if (get) RelateExpressions(text, item, true, -1);
            else RelateExpressions(item, text, true, -1);
        } else if (toFile) {
            GenDataPorts(FilePort(direction, file), file, item, statement);
            // COPY writes what GET has read to a second file, so the same item that comes in from
            // the first file also goes out to this one.
            if (get && get->copy && get->GetCopyClause())
                GenDataPorts(FilePort(kOut, get->GetCopyClause()), get->GetCopyClause(), item, statement);
        } else {
            GenDataPorts({direction, String(), kConsole, String(get ? u"GET" : u"PUT"), false}, item, item, statement);
            // Console items are numbered by their place in the list: in PUT LIST(A, B) with plain
            // variables, A is at 0 and B at 1.
            ++maps->argumentCount;
        }
    }
    // The count is shared through the maps, so it is cleared here for the next statement to start
    // at 0.
    maps->argumentCount = 0;
}

void GenReadPorts(CpliRead* statement) {
    CNode* file = statement->GetFile();
    if (!statement->GetInto() && !statement->GetKeyto()) return;
    if (CNode* into = statement->GetInto()) GenDataPorts(FilePort(kIn, file), file, into, statement);
    // The key is delivered by the file along with the record, so it is incoming data like INTO. A
    // KEYTO target that is not a plain variable reference is passed over.
    if (auto* keyto = NodeIf<CpliVar>(statement->GetKeyto())) GenDataPorts(FilePort(kIn, file), file, keyto, statement);
    if (CNode* set = statement->GetSet()) RelateExpressions(file, set, false, 6);
}

void GenWritePorts(CpliWrite* statement) {
    // Without FROM the statement names no data item, so there is nothing to relate to the file.
    if (CNode* from = statement->GetFrom())
        GenDataPorts(FilePort(kOut, statement->GetFile()), statement->GetFile(), from, statement);
}

void GenRewritePorts(CpliRewrite* statement) {
    // A rewritten record leaves the program just as a written one does, so the port is OUT here
    // too, and a REWRITE without FROM gives no record.
    if (CNode* from = statement->GetFrom())
        GenDataPorts(FilePort(kOut, statement->GetFile()), statement->GetFile(), from, statement);
}
