#pragma once
// Verify of registered objects: `verify --objects ID... --workspace DB`.
// Each object is read from its source attribute (a path relative to the
// workspace folder, the folder of DB, and confined to it); its records are
// written under the object, its "ParseStatus" set, and its diagnostics kept
// in "SOURCE.errors" beside the source (removed when it is clean, recorded
// as a derived file of the object).
#include "Verify.h"

#include <string>
#include <vector>

// True when the operands name objects rather than source files.
bool HasObjectsOption(const std::vector<std::string>& operands);
// Reads "--objects ID... --workspace DB [--jobs N]" (in any order) and
// resolves every object to its source; false with `error` set when an
// object is unknown, has no source or its source lies outside the folder.
// The sources are named to the workers relative to the project folder, in
// which they must lie.
bool ParseObjectOperands(const std::vector<std::string>& operands, const std::string& project, VerifyRequest& request,
                         std::string& error);
// The worker's records of source `index` moved under its registered object,
// in place.
void AdoptRecords(const VerifyRequest& request, std::size_t index, VerifyOutcome& outcome);
// Writes or removes the object's ".errors" file from the worker's report;
// false with `error` set when it cannot.
bool KeepDiagnostics(const VerifyRequest& request, std::size_t index, const std::string& report, std::string& error);
// One line of an ".errors" file from one line of a verify report
// ("NUMBER SEVERITY FILE:LINE:COL TEXT"); false for any other line.
struct ReportedDiagnostic {
    std::string file, severity, text;
    int line = 0, column = 0;
};
bool ParseReportLine(const std::string& line, ReportedDiagnostic& diagnostic);
std::string ErrorFileLine(const std::string& type, const std::string& name, const ReportedDiagnostic& diagnostic);
