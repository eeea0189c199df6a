// The IMS analysis: the main procedure's PCB parameters, the argument
// values of every call (table 6) and the ports of the DL/I calls (table 5).
#include "PLIRules/IMS/IMS.h"

#include "PLIRules/Config/RunSettings.h"
#include "PLIRules/GDF/FlowMaps.h"
#include "PLIRules/Optimize/DeadIMSCalls.h"
#include "PliEval/CallTargets.h"
#include "PliEval/IMSCall.h"
#include "PliEval/Truth.h"
#include "PliFlow/ConstantPropagation.h"
#include "PliFlow/PliFlow.h"
#include "RAROrer/GetByNode.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Configuration.h"
#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"
#include "baselib/Files.h"
#include "servicelib/CrosswebIds.h"
#include "servicelib/GdfDB.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr int msgDeadIMSCall = 19550;
constexpr int msgPsbNameRefused = 19551;
constexpr int msgPsbNotFound = 19552;
constexpr int msgPsbText = 19553;
constexpr int msgPsbFolderRefused = 19554;
constexpr int msgPsbTooLarge = 19555;  // the PSBs' own bound, not the sources' setting

// These kind texts are written into the port values and compared again when stored "IN" records
// are read back, so a changed text would leave records stored earlier unrecognised.
constexpr const char16_t* kData = u"Data";
constexpr const char16_t* kPcbPointer = u"PCB Ptr";
constexpr const char16_t* kDefaultPsbFolder = u"PSB";
// The argument of a DL/I call that names its PCB (after the count and the
// function code).
constexpr std::size_t kPcbArgument = 2;

// One value an argument may have: its kind, its text in the port values,
// a further text, and the text the IMS model reads.
struct ParamRec {
    // For a character constant GU, value holds the quoted 'GU' that goes to the port values, while
    // valueName holds the bare GU that goes into the IMS call record.
    String kind, value, third, valueName;
};

// Turns one propagated constant into its literal form and its plain form. O'NEIL becomes 'O''NEIL'
// with the quote doubled, and the bits 101 become '101'B; in both cases the plain name stays
// undecorated.
ParamRec DataValue(const ConstValue& value) {
    std::string text, name;
    switch (value.kind) {
        case ConstValue::Characters:
            name = value.text;
            text = "'";
            for (char c : value.text) text += c == '\'' ? std::string("''") : std::string(1, c);
            text += "'";
            break;
        case ConstValue::Bits:
            name = value.text;
            text = "'" + value.text + "'B";
            break;
        case ConstValue::Number: {
            char digits[32];
            // Whole numbers below 1e15 in magnitude print as integers, so 42.0 gives 42. The bound
            // also keeps the cast to long long in range, as infinity equals its own truncation but
            // fails the size test. The rest prints with 17 significant digits, enough to tell any
            // two doubles apart.
            if (value.number == std::trunc(value.number) && std::fabs(value.number) < 1e15)
                std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value.number));
            else
                std::snprintf(digits, sizeof digits, "%.17g", value.number);
            text = name = digits;
            break;
        }
        case ConstValue::Constant:
            text = name = value.text;
            break;
    }
    return {String(kData), String(text), String(), String(name)};
}

// The search starts at the parent, so a procedure node given here yields the procedure around it,
// or null when there is none.
CpliProcedure* ProcedureOf(const CNode* node) {
    for (CNode* at = TreeInfo::GetParent(node); at; at = TreeInfo::GetParent(at))
        if (auto* procedure = NodeIf<CpliProcedure>(at)) return procedure;
    return nullptr;
}

// Unlike ProcedureOf, the search includes the node itself, and it falls back to that node when no
// statement encloses it, so a non-null argument never gives null.
const CNode* StatementOf(const CNode* node) {
    for (const CNode* at = node; at; at = TreeInfo::GetParent(at))
        if (NodeIf<CpliStatement>(const_cast<CNode*>(at))) return at;
    return node;
}

// Gives an empty name for a null procedure or one without a main entry, so callers need no check
// of their own.
String ProcedureName(const CpliProcedure* procedure) {
    const CpliEntry* entry = procedure ? procedure->GetMainEntry() : nullptr;
    return entry ? entry->GetEntryName() : String();
}

// A source entity's name without its folder and extension, in upper case:
// the name of its main procedure.
String ProgramName(const String& source) {
    std::string name = source.ToConstChar();
    // The folder goes first, so that a dot in a folder name cannot cut the result short. The name
    // then ends at its first dot, not its last: src/pay01.v2.pli gives PAY01.
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    String upper(name);
    upper.Upper();
    return upper;
}

// Variable references and declarations answer directly; any other node is looked up through
// GetDeclareByNode. A null node gives null.
CpliDeclare* DeclarationOf(CNode* node) {
    if (auto* var = NodeIf<CpliVar>(node)) return var->GetDeclare();
    if (auto* declaration = NodeIf<CpliDeclare>(node)) return declaration;
    return node ? GetDeclareByNode(node, false) : nullptr;
}

// The main entry's parameters, in order (null where one has no declaration).
std::vector<CpliDeclare*> Parameters(const CpliProcedure* procedure) {
    // Positions matter here: a parameter without a declaration keeps its slot as null, because
    // stored values and PSB records are matched to parameters by index.
    std::vector<CpliDeclare*> parameters;
    const CpliEntry* entry = procedure->GetMainEntry();
    CSequence* list = entry ? entry->GetParameters() : nullptr;
    for (NodeRef* slot = list ? list->First() : nullptr; slot; slot = slot->Next())
        parameters.push_back(DeclarationOf(slot->Get()));
    return parameters;
}

// The PSB names of the setting ("A,B"), each put in front of the list: the
// list holds them in the reverse of the setting's order.
std::vector<std::string> PsbNames(const String& setting) {
    std::vector<std::string> names;
    std::string rest = setting.ToConstChar();
    // The bound is inclusive, so an empty setting or a trailing comma gives one last empty piece,
    // which is dropped. "A, B," yields B, A: each piece is stripped of blanks and inserted at the
    // front.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t comma = rest.find(',', start);
        if (comma == std::string::npos) comma = rest.size();
        const String piece = String(rest.substr(start, comma - start)).Strip();
        if (!piece.isEmpty()) names.insert(names.begin(), piece.ToConstChar());
        start = comma + 1;
    }
    return names;
}

// A PSB file that may not be read, reported as a refused source.
void ReportRefusedPsb(const PsbFault& fault) {
    // A size refusal reports the actual size next to the limit and an unreadable file its reason;
    // the other refusals need only the file name, with the message chosen by InputFaultMessage.
    const String file(fault.file);
    switch (fault.refused) {
    case InputFault::TooLarge:
        ErrorTable->Error(FileCoordinate(), msgPsbTooLarge, file, String(std::to_string(fault.size)),
                          String(std::to_string(kMaxPsbBytes)));
        break;
    case InputFault::Unreadable:
        ErrorTable->Error(FileCoordinate(), msgInputUnreadable, file, String(fault.reason));
        break;
    default: ErrorTable->Error(FileCoordinate(), InputFaultMessage(fault.refused), file);
    }
}

// Only faults in a PSB's text have a position to point at. The other kinds are reported with an
// empty coordinate.
void ReportPsbFaults(const std::vector<PsbFault>& faults, const std::string& folder) {
    for (const PsbFault& fault : faults) {
        switch (fault.kind) {
            case PsbFault::Kind::RefusedName:
                ErrorTable->Error(FileCoordinate(), msgPsbNameRefused, String(fault.psb));
                break;
            case PsbFault::Kind::NotFound:
                ErrorTable->Error(FileCoordinate(), msgPsbNotFound, String(fault.psb), String(folder));
                break;
            case PsbFault::Kind::Refused:
                ReportRefusedPsb(fault);
                break;
            case PsbFault::Kind::Text: {
                const String file(fault.file);
                int number = FileTable->FindByName(file);
                if (number < 0) number = FileTable->Register(file, String(u"PSB"));
                ErrorTable->Error(FileCoordinate(number - 1, fault.where.line - 1, fault.where.column - 1),
                                  msgPsbText, String(fault.psb), String(fault.where.text));
                break;
            }
        }
    }
}

// Handed over by the host before a run, taken by it.
std::vector<gdf::PortValue>& EntryValuesFromCallers() {
    // One list per process, shared by SetEntryValuesFromCallers, which replaces it, and the
    // analysis, which empties it. Nothing here locks it, so setting and running must not overlap
    // on different threads.
    static std::vector<gdf::PortValue> values;
    return values;
}

// Holds the state of one run. Run first gives the main procedure's parameters their values, either
// as PCB names or as constants, then propagates constants from those entry values and visits the
// calls in source order. Each visit stores port values and, for a DL/I call, adds a record to
// calls_; the collected records are finally turned into ports together.
class ImsAnalysis {
public:
    explicit ImsAnalysis(CpliProgram* program) : program_(program), flow_(program) {}

    void Run() {
        // Calls in this set are skipped later without a message, as they have been reported
        // already.
        for (CpliCall* call : DeadIMSCalls(program_)) dead_.insert(call);
        GdfDB::OpenTable(int(gdf::Table::PortValues));
        // Must come before the propagation, which takes the parameters' constants as its starting
        // points. A program whose main procedure isn't found is still analysed, with nothing known
        // about its parameters.
        if (CpliProcedure* main = MainProcedure()) InitialiseParameters(main);
        ProgCFGBuilder* graph = flow_.BuildProgCFG();
        if (graph) {
            values_ = std::make_unique<ProgCPInfo>(*graph);
            // A parameter's values are those it has when the program is entered.
            std::vector<ProgCPInfo::PointValue> points;
            for (const auto& [parameter, values] : points_) points.push_back({parameter, parameter, values});
            values_->SetPointValues(std::move(points));
            values_->PropagateConstants();
            for (CpliCall* call : CallsInSourceOrder(program_)) AnalyzeCall(call);
        }
        // Closed before the ports are made, as nothing after this adds port values. Without a flow
        // graph calls_ is empty, so the catalog isn't asked for and GenIMSPorts gets an empty
        // list.
        GdfDB::CloseTable(int(gdf::Table::PortValues));
        std::vector<CPort> ports;
        if (!calls_.empty()) AnalyzeIMSCalls(Catalog(), ProgramName(RunCfg->SourceEntityName), calls_, ports);
        GenIMSPorts(ports);
        // The propagation results were built on the graph that flow_ made, so they are released
        // before flow_ is reset.
        values_.reset();
        flow_.Reset();
    }

private:
    // Matches only an outermost procedure, comparing upper-case names on both sides; null when
    // none bears the source's name.
    CpliProcedure* MainProcedure() const {
        const String wanted = ProgramName(RunCfg->SourceEntityName);
        for (CpliProcedure* procedure : GetProcedures()) {
            String name = ProcedureName(procedure);
            name.Upper();
            if (!GetParentProcedure(procedure) && name == wanted) return procedure;
        }
        return nullptr;
    }

    void InitialiseParameters(CpliProcedure* main) {
        const std::vector<CpliDeclare*> parameters = Parameters(main);
        // The two sources exclude each other: once the PSB setting is filled, stored "IN" records
        // and the callers' values are not consulted.
        if (RunCfg->PSB.isBlank()) ParametersFromPortValues(main, parameters);
        else ParametersFromPsb(parameters);
    }

    // The values stored for the procedure's parameters ("IN" records): the
    // run's own table's, then those the callers' runs stored for the entry.
    void ParametersFromPortValues(CpliProcedure* main, const std::vector<CpliDeclare*>& parameters) {
        // The record is both the search key (call and direction) and the place where each match is
        // delivered. A procedure without an id skips this search but still gets the callers'
        // values below.
        GdfDB::SPortValueItem record;
        record.call = crossweb::GetCWID(main);
        record.direction = String(u"IN");
        if (!record.call.isEmpty())
            for (bool found = GdfDB::MoveFirstPortValue(record); found; found = GdfDB::MoveNextPortValue(record))
                GiveParameterValue(record, parameters);
        // The exchange leaves the shared list empty, so a later run cannot pick up these values.
        const std::vector<gdf::PortValue> fromCallers = std::exchange(EntryValuesFromCallers(), {});
        for (const gdf::PortValue& value : fromCallers)
            if (value.direction == String(u"IN")) GiveParameterValue(value, parameters);
    }

    void GiveParameterValue(const gdf::PortValue& record, const std::vector<CpliDeclare*>& parameters) {
        // The caller may pass more arguments than this entry has parameters, so an index outside
        // the list is ignored, as is a parameter without a declaration.
        if (record.index < 0 || std::size_t(record.index) >= parameters.size()) return;
        CpliDeclare* parameter = parameters[std::size_t(record.index)];
        if (!parameter) return;
        ConstValue value;
        if (record.kind == String(kPcbPointer)) {
            std::vector<String>& names = pcbValues_[parameter];
            // Names are kept once each and in order of arrival, so two callers that pass the same
            // PCB add one value.
            if (std::find(names.begin(), names.end(), record.value) == names.end()) names.push_back(record.value);
            LoadPsbOf(record.value);
        } else if (record.kind == String(kData) && ParseLiteral(record.value.ToConstChar(), value)) {
            // The lattice value starts as unreached, the neutral start, and each constant is added
            // to it: callers passing 'A' and 'B' leave the parameter with both. A literal that
            // doesn't parse adds nothing.
            points_.try_emplace(parameter, LatticeValue::Unreached()).first->second.Add(value);
        }
    }

    // A stored PCB value ("PSB.PCB") names its PSB: it is read from the
    // PSB folder, so the ports can name the PCB's database.
    void LoadPsbOf(const String& value) {
        const std::string text = value.ToConstChar();
        const std::size_t dot = text.find('.');
        if (dot == std::string::npos) return;
        // The catalog is fetched before the flag is tested because Catalog() is what sets
        // folderRefused_. For a value ORDERS.PCB1 the PSB loaded is ORDERS; a value without a dot
        // names no PSB and was left above.
        PsbCatalog& catalog = Catalog();
        if (folderRefused_) return;
        std::vector<PsbFault> faults;
        catalog.Load(text.substr(0, dot), faults);
        ReportPsbFaults(faults, folder_);
    }

    void ParametersFromPsb(const std::vector<CpliDeclare*>& parameters) {
        // One record is made per parameter, null ones included, so that records[k] and
        // parameters[k] stay in step for the loop at the end.
        std::vector<IMSParamRecord> records;
        for (CpliDeclare* parameter : parameters)
            records.push_back({parameter, parameter ? parameter->Repr.ToString() : String(),
                               NodeIf<CpliVarDeclare>(parameter) != nullptr, {}});
        PsbCatalog& catalog = Catalog();
        if (folderRefused_) return;
        std::vector<PsbFault> faults;
        const bool filled = GetParametersFromPSB(catalog, PsbNames(RunCfg->PSB), records, faults);
        // Faults are reported before the result is tested, so they appear even when no parameter
        // could be filled.
        ReportPsbFaults(faults, folder_);
        if (!filled) return;
        for (std::size_t k = 0; k < records.size(); ++k)
            if (parameters[k] && !records[k].values.empty()) pcbValues_[parameters[k]] = records[k].values;
    }

    // The project's PSB folder (the setting PSBFolder, confined to the
    // project); a refused setting leaves no folder to look in.
    PsbCatalog& Catalog() {
        // Built on first use and kept for the run, so a refused folder is reported at most once
        // and only if a catalog was needed. The catalog is created even after a refusal; callers
        // that load from it must test folderRefused_ after this call.
        if (catalog_) return *catalog_;
        String setting = PLIRulesCfg->Get(String(u"PSBFolder"));
        if (setting.isBlank()) setting = String(kDefaultPsbFolder);
        folderRefused_ = !ConfinePath(std::string(), setting, folder_);
        if (folderRefused_) ErrorTable->Error(FileCoordinate(), msgPsbFolderRefused, setting);
        catalog_.emplace(RunCfg->ProjectPath.ToConstChar(), folder_);
        return *catalog_;
    }

    // Stores what one call passes and, for DL/I, records it for the port analysis. Built-in calls,
    // calls already reported as dead and calls without an argument list add nothing.
    void AnalyzeCall(CpliCall* call) {
        if (NodeIf<CpliBuiltinCall>(call)) return;
        String interface;
        const bool dli = IsIMSCall(call, interface);
        if (dead_.count(call)) return;  // reported
        CSequence* arguments = call->GetArguments();
        if (!arguments) return;
        // Reachability is asked of the enclosing statement. This finds calls that only constant
        // propagation shows to be dead, and of these only DL/I calls are reported.
        if (values_->isUnreachable(StatementOf(call))) {
            if (dli) ErrorTable->Error(call, msgDeadIMSCall, interface);
            return;
        }
        // Rows stored earlier for this call are removed first, so running the analysis again
        // replaces them instead of adding to them.
        GdfDB::DeletePortValuesInfo(call);
        const String callId = crossweb::CWIDToString(crossweb::CreateCWID(call));
        const String procedure = ProcedureName(ProcedureOf(call));
        // A call of another program also stores what its entry receives, for
        // that program's own run: "IN" at the entry it names, with no node of
        // this program's.
        const String entered = dli ? String() : ProgramReachedBy(call);
        // The interface name takes the first place in the record, so argument i stands at
        // parameters[i + 1].
        IMSCallRecord record{call, {IMSParamRecord{nullptr, interface, false, {}}}};
        int index = 0;
        // The index advances for empty slots too, keeping the later arguments at their written
        // positions.
        for (NodeRef* slot = arguments->First(); slot; slot = slot->Next(), ++index) {
            CNode* written = slot->Get();
            CNode* analysed = written ? BasedExpression(written) : nullptr;
            const std::vector<ParamRec> values = analysed ? ArgumentValues(analysed) : std::vector<ParamRec>();
            const String argumentId = crossweb::CWIDToString(crossweb::CreateCWID(analysed));
            for (const ParamRec& value : values)
                GdfDB::AddPortValues({callId, value.value, argumentId, String(u"OUT"), index, value.kind,
                                      value.third, procedure});
            if (!entered.isEmpty())
                for (const ParamRec& value : values)
                    GdfDB::AddPortValues({String(), value.value, argumentId, String(u"IN"), index, value.kind,
                                          value.third, entered});
            // Port values are stored for every kind of call, but only DL/I calls go on to build a
            // record.
            if (!dli) continue;
            auto* variable = NodeIf<CpliVar>(analysed);
            CpliDeclare* declaration = variable ? variable->GetDeclare() : nullptr;
            // This reference is good only within the current round of the loop, as the next
            // emplace_back may move the elements. The flag is set only for a variable written as
            // argument 2, the PCB's place.
            IMSParamRecord& argument = record.parameters.emplace_back(IMSParamRecord{
                written, declaration ? declaration->Repr.ToString() : String(), variable && index == int(kPcbArgument),
                {}});
            // The record lists an argument's value names in the reverse of their order.
            for (auto value = values.rbegin(); value != values.rend(); ++value)
                argument.values.push_back(value->valueName);
        }
        if (dli) RecordIMSCall(std::move(record));
    }

    // A BASED variable is analysed through its locator.
    static CNode* BasedExpression(CNode* argument) {
        // With a PCB mask declared BASED(P), passing the mask is analysed as P, which is where a
        // PCB parameter's names are found. Only one level is followed: if P is itself based, it
        // stays as it is.
        auto* variable = NodeIf<CpliVar>(argument);
        auto* declaration = variable ? NodeIf<CpliVarDeclare>(variable->GetDeclare()) : nullptr;
        CNode* based = declaration ? declaration->GetBased() : nullptr;
        return based ? based : argument;
    }

    void RecordIMSCall(IMSCallRecord record) {
        // The PCB, argument 2, stands at parameters[3], so the record needs at least four entries.
        // An unknown PCB gets the undefined name rather than an empty list; shorter calls are
        // recorded unchanged.
        if (record.parameters.size() > kPcbArgument + 1) {
            std::vector<String>& pcb = record.parameters[kPcbArgument + 1].values;
            if (pcb.empty()) pcb.push_back(String(kUndefinedPort));
        }
        calls_.push_back(std::move(record));
    }

    // The values the argument may have where the call runs; none when it
    // is not constant there.
    std::vector<ParamRec> ArgumentValues(CNode* argument) {
        std::vector<ParamRec> values;
        // A variable that is a PCB parameter answers from pcbValues_ alone, before propagation is
        // asked. The null test on the declaration keeps other expressions from matching.
        CpliDeclare* declaration = NodeIf<CpliVar>(argument) ? NodeAs<CpliVar>(argument)->GetDeclare() : nullptr;
        if (const auto pcb = pcbValues_.find(declaration); declaration && pcb != pcbValues_.end()) {
            for (const String& name : pcb->second) values.push_back({String(kPcbPointer), name, String(), name});
            return values;
        }
        const LatticeValue known = values_->ValueOf(argument);
        for (const ConstValue& value : known.Values()) values.push_back(DataValue(value));
        ConstValue single;
        // Direct evaluation is a fallback for when propagation lists no values, and adds at most
        // one.
        if (values.empty() && EvaluateConstant(argument, single)) values.push_back(DataValue(single));
        return values;
    }

    CpliProgram* program_;
    ProgDFAInfo flow_;
    // Set only once the flow graph exists; AnalyzeCall and ArgumentValues rely on it. Being
    // declared after flow_, it is also destroyed before it.
    std::unique_ptr<ProgCPInfo> values_;
    std::optional<PsbCatalog> catalog_;
    std::string folder_;
    bool folderRefused_ = false;
    std::unordered_set<const CpliCall*> dead_;
    // Both maps are keyed by the parameter's declaration. This one holds PCB names for
    // ArgumentValues, while points_ holds the constants that seed the propagation.
    std::unordered_map<const CpliDeclare*, std::vector<String>> pcbValues_;
    std::unordered_map<const CpliDeclare*, LatticeValue> points_;
    std::vector<IMSCallRecord> calls_;
};

}  // namespace

// The run settings are started first because the analysis reads the source name, project path and
// PSB setting from them. A null program is returned as it came, with the callers' values dropped
// all the same.
CpliProgram* IMS(CpliProgram* program) {
    StartRunSettings();
    if (program) ImsAnalysis(program).Run();
    EntryValuesFromCallers().clear();  // for this run only
    return program;
}

// Replaces whatever was handed over before; successive calls don't accumulate.
void SetEntryValuesFromCallers(std::vector<gdf::PortValue> values) { EntryValuesFromCallers() = std::move(values); }

// Needs the current flow maps and writes nothing without them. The program is the qualified name
// up to its first dot, or the whole name if it has none. A port with an alternative name is
// written under that name and marked dynamic.
void GenIMSPorts(const std::vector<CPort>& ports) {
    GdfMaps* maps = CurrentGdfMaps();
    if (!maps) return;
    GdfDB::OpenTable(int(gdf::Table::ExternalRelations));
    maps->write = true;
    for (const CPort& port : ports) {
        const std::string text = port.qualifiedName.ToConstChar();
        const String program(text.substr(0, text.find('.')));
        const bool dynamic = !port.alternativeName.isEmpty();
        const String name = dynamic ? port.alternativeName : port.name;
        long position = 0;
        for (CNode* argument : port.arguments) {
            auto* variable = NodeIf<CpliVar>(argument);
            CpliDeclare* declaration = variable ? variable->GetDeclare() : nullptr;
            // Arguments that aren't declared variables are skipped without using up a position:
            // with a constant between two variables, the variables get positions 0 and 1. All
            // locations of one variable share its position.
            if (!declaration) continue;
            const int size = int(GetSize(declaration));
            for (const LocationPair& pair : maps->GetDeclareLocations(declaration))
                GdfDB::AddExtRelation(port.call, declaration, argument, GdfDB::GetDirType(port.direction),
                                      GdfDB::GetEntityType(port.entityKind), GdfDB::GetPortType(port.portKind), name,
                                      position, program, dynamic, int(pair.location), size);
            ++position;
        }
    }
    GdfDB::CloseTable(int(gdf::Table::ExternalRelations));
}
