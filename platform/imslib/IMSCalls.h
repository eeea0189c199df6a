#pragma once
// The IMS model's side of the IMS analysis: the PSBs of the project folder
// that give the main procedure's PCB parameters their values, and the ports
// of the DL/I calls that the analysis recorded.
//
// A PCB value is the text "PSB.PCB": the PSB's name and the PCB's name.
// DL/I calls are in the PL/I form: the parameter count, the function code,
// the PCB, the I/O area, then the segment search arguments.
#include "baselib/ConfinedFiles.h"
#include "baselib/String.h"
#include "imslib/Export.h"
#include "imslib/Psb.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CNode;

// One argument of a recorded call (or, for the PSB initialisation, one
// parameter of the main procedure).
struct IMSParamRecord {
    CNode* node = nullptr;     // the argument as written (the parameter)
    String name;               // the name of its declaration; empty for none
    bool flag = false;         // a variable (parameter), the variable at index 2 (argument)
    std::vector<String> values;  // the values it may have
};

// A recorded DL/I call: record 0 describes the call (its interface's name),
// record j + 1 argument j.
struct IMSCallRecord {
    CNode* call = nullptr;
    std::vector<IMSParamRecord> parameters;
};

// A port of a DL/I call: where the call's data meets a database or a
// message queue.
struct CPort {
    String name;            // the DBD (the destination of a message PCB), or kUndefinedPort
    CNode* call = nullptr;
    String qualifiedName;   // PROGRAM.NAME
    std::vector<CNode*> arguments;  // the data moved: the I/O area
    String alternativeName; // a decision's name; empty for none
    String direction;       // "IN", "OUT" or "INOUT"
    String portKind = String(u"IMS");
    String entityKind = String(u"DATAPORT");
};

// The name of a port whose PCB is not known.
inline constexpr const char16_t* kUndefinedPort = u"Zv_UNDEF";

// The direction of the database data at a call with this function code
// (blanks around it and case do not count): "IN" for GU, GN, GNP, GHU, GHN
// and GHNP, "OUT" for ISRT and DLET, "INOUT" for REPL; null for any other
// code (a system service call moves no database data).
IMSLIB_API const char* FunctionCodeDirection(std::string_view code);
// The direction of a call whose function code may be any of `codes`: the
// one direction they share, "INOUT" where they differ or when the code is
// not known (no values); empty when none moves database data.
IMSLIB_API String CallDirection(const std::vector<String>& codes);

// A fault met while loading PSBs, for the analysis to report: a refused
// name, a PSB not found, a file that may not be read (outside the project,
// not a regular file, too large, unreadable), or a fault in its text (file
// and position).
struct PsbFault {
    enum class Kind { RefusedName, NotFound, Refused, Text };
    Kind kind = Kind::Text;
    std::string psb;   // the name given
    std::string file;  // the file read, relative to the project (Refused, Text)
    ims::PsbProblem where;  // (Text)
    InputFault refused = InputFault::None;  // why (Refused)
    std::string reason;   // the system's reason (Refused, Unreadable)
    long long size = 0;   // the file's size (Refused, TooLarge)
};

// A PSB file larger than this is not read.
inline constexpr std::size_t kMaxPsbBytes = std::size_t(16) << 20;

// The PSBs of one folder of the project, read once each by name. A name is
// looked up as NAME.psb, then NAME, in the folder and nowhere else: a name
// that is not a member name (a path, "..") is refused.
class IMSLIB_API PsbCatalog {
public:
    // `folder` relative to `root` (the project; empty: the working folder),
    // already confined to it; faults name files relative to `root`.
    PsbCatalog(std::string root, std::string folder) : root_(std::move(root)), folder_(std::move(folder)) {}

    // The PSB of that name; null (with its faults added) when it is refused
    // or not found. Faults of its text are added the first time only.
    const ims::Psb* Load(const std::string& name, std::vector<PsbFault>& faults);
    // The PCB of a "PSB.PCB" value among the PSBs loaded; null for none.
    const ims::Pcb* FindPcb(const String& value) const;

private:
    std::string root_, folder_;
    std::map<std::string, std::unique_ptr<ims::Psb>> loaded_;  // by the name given; null: not found
};

// Gives parameter k of `records` the name of PCB k of each PSB of `names`,
// in the list's order; true when at least one PSB was read.
IMSLIB_API bool GetParametersFromPSB(PsbCatalog& catalog, const std::vector<std::string>& names,
                                     std::vector<IMSParamRecord>& records, std::vector<PsbFault>& faults);

// One port per recorded call and name (the DBDs its PCB values name, or
// kUndefinedPort), in the calls' order, qualified by `program`. A call
// whose function codes move no database data has none.
IMSLIB_API void AnalyzeIMSCalls(const PsbCatalog& catalog, const String& program,
                                const std::vector<IMSCallRecord>& calls, std::vector<CPort>& ports);
