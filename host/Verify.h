#pragma once
// The verify and query commands: the sources verified in up to N worker
// processes, each taking source after source, the records written into the
// workspace repository by this process alone, in the order the sources were
// named.
#include "repository/Records.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct VerifyOutcome {
    int status = 0;      // parse status: 1 good, 2 bad, 3 relaxed
    int returnCode = 0;  // 0, 1 relaxed, 2 failed
    int lines = 0;       // source lines read
    ProgramRecords records;
    // The saved model's file (empty: none), written by the parent beside
    // the records: renamed into place only once the records are committed.
    std::string model;
};

// Verifies one source in this process: prints its report (messages, status,
// return code) to standard output and fills `outcome` but its records (the
// worker takes them from the store); false when the language libraries
// cannot be used.
using VerifyOneFn = bool (*)(const std::string& source, VerifyOutcome& outcome);

// A registered object verified from its source (verify --objects).
struct RegisteredSource {
    std::string id, type, name;
    std::string relativePath;  // to the workspace folder, as registered
    std::string realPath;      // of the source file
};

struct VerifyRequest {
    std::vector<std::string> sources;
    // With --objects: the object of each source, in the same order.
    std::vector<RegisteredSource> objects;
    std::string projectFolder;  // its real path, to which the sources are relative
    // Registered sources by upper-case source path
    // ("SOURCES/PLIINCLUDE/ORDMAP.PLI") -> their object's type and name
    // ("PLIINCLUDE", "ORDMAP.pli"): a verify names the members it read by path.
    std::map<std::string, std::pair<std::string, std::string>> registeredMembers;
    // A relation recorded towards a member of another type than its own
    // end's becomes the model's relation with the same end names between
    // the types it joins: "RELATION\tFROMTYPE\tTOTYPE" -> that relation.
    std::map<std::string, std::string> relationsByTypes;
    // The types whose objects are files (a source attribute): a member of
    // such a type that was found nowhere is named as such, not by the path
    // it was first looked for at.
    std::set<std::string> fileTypes;
    std::string workspace;
    int jobs = 1;
    // A worker that runs longer or holds more memory is stopped and its
    // source reported as not verified; the other sources go on.
    int timeLimitSeconds = 600;
    int memoryLimitMiB = 4096;
    // The host's global options, handed to every worker unchanged.
    std::vector<std::string> globalArguments;
};

// Reads the verify operands "[--workspace DB] [--jobs N] [--time-limit SECONDS]
// [--memory-limit MIB] SOURCE..."; false
// with `error` set on a malformed line. The workspace defaults to
// "workspace.db" in the project folder, the jobs to the number of cores.
bool ParseVerifyOperands(const std::vector<std::string>& operands, const std::string& project, VerifyRequest& request,
                         std::string& error);

// The exit code is the worst return code (2 when the repository cannot be written).
int RunVerify(const VerifyRequest& request);
// A worker's side: verifies each source its parent hands over on file
// descriptor 3 (a name ending in a NUL), printing its report to standard
// output (a file the worker empties for each source), and answers each with
// its report and outcome on the same descriptor; it ends at the end of it.
int RunVerifyWorker(VerifyOneFn verifyOne);
// The worker starter's side: loaded like a worker, it forks a worker per
// request read from file descriptor 3 (with the worker's output file and
// channel end) and answers its pid, and reaps an ended worker on request, answering
// its status; it ends when the parent closes its end.
int RunVerifyStarter(VerifyOneFn verifyOne);
// "query --workspace DB": prints the repository's objects and relations;
// with "--rxp FILE" it runs RunRepositoryQuery.
int RunQuery(const std::vector<std::string>& operands);
// "query --workspace DB --rxp FILE [--name NAME] [--scope ID]": the record set
// of the query set's entry NAME (the first when not given) over the project
// ID (the whole workspace when not given), tab-separated, header first.
int RunRepositoryQuery(const std::vector<std::string>& operands);
// "xref --workspace DB SOURCE": prints the source's cross-reference records.
int RunXref(const std::vector<std::string>& operands);
// "flow --workspace DB SOURCE [--table N]": prints the source's flow database.
int RunFlow(const std::vector<std::string>& operands);

// The commands above as the host finds them: they live in a library of their
// own ("libzvverify.so", with the repository and its database library) that
// the host loads only when one of them runs.
struct VerifyCommands {
    bool (*parseOperands)(const std::vector<std::string>&, const std::string&, VerifyRequest&, std::string&);
    int (*run)(const VerifyRequest&);
    int (*runWorker)(VerifyOneFn);
    int (*runStarter)(VerifyOneFn);
    int (*query)(const std::vector<std::string>&);
    int (*xref)(const std::vector<std::string>&);
    int (*flow)(const std::vector<std::string>&);
};
using VerifyCommandsFn = const VerifyCommands* (*)();
inline constexpr const char* kVerifyLibrary = "zvverify";
inline constexpr const char* kVerifyCommandsEntry = "ZvVerifyCommands";
extern "C" __attribute__((visibility("default"))) const VerifyCommands* ZvVerifyCommands();

// The hidden command name of a worker process.
inline constexpr const char* kVerifyWorkerCommand = "verify-worker";
// The hidden command name of the process that forks the workers.
inline constexpr const char* kVerifyStarterCommand = "verify-starter";
