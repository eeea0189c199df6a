#pragma once
// The rules command of zvanalyze, in a library of the host's own
// (libzvrules.so, with the rules library and the repository) that only this
// command and verify's model saving load.
#include <string>
#include <vector>

// Prints the run's messages in source order (the host's printer).
using PrintMessagesFn = void (*)();

// zvanalyze rules MODE [--workspace DB] [--description FILE] SOURCE...
using RunRulesFn = int (*)(const std::vector<std::string>& operands, const std::string& project,
                           PrintMessagesFn print);
inline constexpr const char* kRulesLibrary = "zvrules";
inline constexpr const char* kRunRulesEntry = "ZvRunRules";

// Saves a verified program's model; its path relative to the project
// ("Models/SOURCE.tree"), or empty when it could not be written.
using SaveModelFn = std::string (*)(void* program, const std::string& source);
inline constexpr const char* kSaveModelEntry = "ZvSaveModel";
