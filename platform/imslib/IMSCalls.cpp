/*
 * Works out which ports a program's recorded DL/I calls use and in which direction data flows.
 * PsbCatalog::Load reads PSB files and keeps them; GetParametersFromPSB writes their PCBs into
 * parameter records as "PSB.PCB" values. AnalyzeIMSCalls later resolves such values through
 * FindPcb, which searches loaded PSBs only, so the loading has to come first. Problems with files
 * are collected as faults for the caller rather than ending the run.
 */
#include "imslib/IMSCalls.h"

#include <algorithm>
#include <iterator>

namespace {

// The arguments of a DL/I call in the PL/I form, by index.
constexpr std::size_t kFunctionArgument = 1;
constexpr std::size_t kPcbArgument = 2;
constexpr std::size_t kIoAreaArgument = 3;

struct FunctionCode {
    std::string_view code;
    const char* direction;
};
constexpr FunctionCode kFunctionCodes[] = {
    {"GU", "IN"},   {"GN", "IN"},   {"GNP", "IN"},  {"GHU", "IN"},   {"GHN", "IN"},
    {"GHNP", "IN"}, {"ISRT", "OUT"}, {"DLET", "OUT"}, {"REPL", "INOUT"},
};

// Strips spaces at both ends and upper-cases the rest, so " ghu " gives "GHU"; text of spaces
// alone gives an empty string. The cast to unsigned char is needed because toupper is undefined
// for negative values.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::string code(text.substr(first, text.find_last_not_of(' ') - first + 1));
    for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

// The values of argument `index` of a recorded call; null when it has none.
const IMSParamRecord* Argument(const IMSCallRecord& call, std::size_t index) {
    // Argument 0 sits at parameters[1], so the function code is read from parameters[2] and needs
    // at least three entries.
    return index + 1 < call.parameters.size() ? &call.parameters[index + 1] : nullptr;
}

// The name of the port a PCB value stands for.
String PortName(const PsbCatalog& catalog, const String& value) {
    // A database PCB is named by its DBD, another kind by its destination. Without a destination
    // only the I/O PCB keeps its own name; the rest, like values that match no loaded PCB, become
    // the undefined port.
    const ims::Pcb* pcb = catalog.FindPcb(value);
    if (!pcb) return String(kUndefinedPort);
    if (pcb->kind == ims::Pcb::Kind::Database) return String(pcb->dbd);
    if (!pcb->destination.empty()) return String(pcb->destination);
    return pcb->name == ims::kIoPcbName ? String(pcb->name) : String(kUndefinedPort);
}

PsbFault Fault(PsbFault::Kind kind, const std::string& psb, const std::string& file = {}) {
    PsbFault fault;
    fault.kind = kind;
    fault.psb = psb;
    fault.file = file;
    return fault;
}

}  // namespace

const char* FunctionCodeDirection(std::string_view code) {
    const std::string trimmed = Trimmed(code);
    for (const FunctionCode& known : kFunctionCodes)
        if (known.code == trimmed) return known.direction;
    return nullptr;
}

// No recorded codes means anything may happen, hence INOUT. Unknown codes are skipped: {"GU",
// "XXXX"} gives IN, {"GU", "ISRT"} gives INOUT, and {"XXXX"} alone gives an empty string, which
// makes AnalyzeIMSCalls drop the call.
String CallDirection(const std::vector<String>& codes) {
    if (codes.empty()) return String(u"INOUT");
    const char* shared = nullptr;
    for (const String& code : codes) {
        const char* direction = FunctionCodeDirection(code.ToConstChar());
        if (!direction) continue;
        if (shared && std::string_view(shared) != direction) return String(u"INOUT");
        shared = direction;
    }
    return shared ? String(shared) : String();
}

const ims::Psb* PsbCatalog::Load(const std::string& name, std::vector<PsbFault>& faults) {
    // The name becomes part of a file path below, so it is checked before anything else.
    if (!ims::IsPsbName(name)) {
        faults.push_back(Fault(PsbFault::Kind::RefusedName, name));
        return nullptr;
    }
    if (const auto found = loaded_.find(name); found != loaded_.end()) return found->second.get();
    // The entry exists before the file is read. A failed load leaves it null, so asking again
    // returns null without reading or reporting a second time.
    std::unique_ptr<ims::Psb>& psb = loaded_[name];
    // Read like a source: inside the project by real path (a symbolic link
    // leading out is refused), a regular file, of bounded size.
    const std::string project = root_.empty() ? "." : root_;
    for (const std::string& file : {folder_ + "/" + name + ".psb", folder_ + "/" + name}) {
        std::string text;
        const InputResult read = ReadConfinedFile(project, project + "/" + file, kMaxPsbBytes, text);
        // Only a missing file lets the search go on from NAME.psb to plain NAME; any other fault
        // ends it.
        if (read.fault == InputFault::Missing) continue;
        if (read.fault != InputFault::None) {
            PsbFault& refused = faults.emplace_back(Fault(PsbFault::Kind::Refused, name, file));
            refused.refused = read.fault;
            refused.reason = read.reason;
            refused.size = read.size;
            return nullptr;
        }
        std::vector<ims::PsbProblem> problems;
        // Problems in the text are reported, but the PSB is still kept and returned.
        psb = std::make_unique<ims::Psb>(ims::ReadPsb(text, name, problems));
        for (ims::PsbProblem& problem : problems)
            faults.emplace_back(Fault(PsbFault::Kind::Text, name, file)).where = std::move(problem);
        return psb.get();
    }
    faults.push_back(Fault(PsbFault::Kind::NotFound, name));
    return nullptr;
}

const ims::Pcb* PsbCatalog::FindPcb(const String& value) const {
    const std::string text = value.ToConstChar();
    // Splits at the first dot, the form GetParametersFromPSB writes. The part before it is
    // compared with the name inside the PSB, not with the catalog key.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) return nullptr;
    const std::string psbName = text.substr(0, dot), pcbName = text.substr(dot + 1);
    for (const auto& [name, psb] : loaded_) {
        if (!psb || psb->name != psbName) continue;
        for (const ims::Pcb& pcb : psb->pcbs)
            if (pcb.name == pcbName) return &pcb;
    }
    return nullptr;
}

bool GetParametersFromPSB(PsbCatalog& catalog, const std::vector<std::string>& names,
                          std::vector<IMSParamRecord>& records, std::vector<PsbFault>& faults) {
    bool filled = false;
    for (const std::string& name : names) {
        const ims::Psb* psb = catalog.Load(name, faults);
        if (!psb) continue;
        filled = true;
        // PCBs match records by position: with three records and five PCBs, the first three are
        // used. Each further PSB adds another value to the same records.
        const std::size_t count = std::min(records.size(), psb->pcbs.size());
        for (std::size_t k = 0; k < count; ++k)
            records[k].values.push_back(String(psb->name + "." + psb->pcbs[k].name));
    }
    return filled;
}

void AnalyzeIMSCalls(const PsbCatalog& catalog, const String& program, const std::vector<IMSCallRecord>& calls,
                     std::vector<CPort>& ports) {
    static const std::vector<String> kNone;
    for (const IMSCallRecord& call : calls) {
        const IMSParamRecord* function = Argument(call, kFunctionArgument);
        const String direction = CallDirection(function ? function->values : kNone);
        if (direction.isEmpty()) continue;
        const IMSParamRecord* pcb = Argument(call, kPcbArgument);
        const IMSParamRecord* area = Argument(call, kIoAreaArgument);
        std::vector<String> names;
        for (const String& value : pcb ? pcb->values : kNone) {
            const String name = PortName(catalog, value);
            // Values leading to the same port name, undefined ones included, yield one port per
            // call.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        // A call whose PCB is absent or has no values still gets a port, under the undefined name.
        if (names.empty()) names.push_back(String(kUndefinedPort));
        for (const String& name : names) {
            CPort port;
            port.name = name;
            port.call = call.call;
            port.qualifiedName = program + String(u".") + name;
            if (area && area->node) port.arguments.push_back(area->node);
            port.direction = direction;
            ports.push_back(std::move(port));
        }
    }
}
