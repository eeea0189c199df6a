#pragma once
// The rules command of zvanalyze, in a library of the host's own
// (libzvrules.so, with the rules library and the repository) that only this
// command and verify's model saving load.
#include <string>
#include <vector>

// Prints the run's messages in source order (the host's printer).
using PrintMessagesFn = void (*)();

// zvanalyze rules MODE [--workspace DB] [--description FILE] [--set PLIRules.Key=VALUE] SOURCE...
// zvanalyze rules dce [--workspace DB]
using RunRulesFn = int (*)(const std::vector<std::string>& operands, const std::string& project,
                           PrintMessagesFn print);
inline constexpr const char* kRulesLibrary = "zvrules";
inline constexpr const char* kRunRulesEntry = "ZvRunRules";

// The verify road's steps on a usable program that live with the rules
// library: the model's path relative to the project ("Models/SOURCE.tree"),
// the access marks of the data-flow layer, and the model's saved file made
// in memory (false when it could not be made), which verify's parent writes
// with the source's records; whether the cross-reference records are made
// (the PL/I setting doCrossweb, on by default).
struct ModelSteps {
    std::string (*modelPath)(const std::string& source);
    bool (*crossReferences)();
    void (*flowMarks)(void* program);
    bool (*save)(void* program, std::string& bytes);
};
using ModelStepsFn = const ModelSteps* (*)();
inline constexpr const char* kModelStepsEntry = "ZvModelSteps";
