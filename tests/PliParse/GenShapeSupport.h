#pragma once
// The shape of a node dump for comparing trees of two parses: positions, ids
// and the subtrees the analysis made (implicit declarations and defaults,
// which depend on the names around a statement) left out.
#include "VAZ/Generation/GenShared.h"
#include "VAZ/Nodes/Nodes.h"

#include <regex>
#include <sstream>
#include <string>

// True for a dump line of a node the analysis made (the synthetic
// attribute): implicit declarations and defaults depend on the names around
// the statement, which loose statements do not keep.
inline bool IsSyntheticLine(const std::string& line) {
    static const std::regex kAttributes(" attributes=0x([0-9a-f]+)");
    std::smatch match;
    return std::regex_search(line, match, kAttributes) &&
           (std::stoul(match[1].str(), nullptr, 16) & (1u << kSyntheticAttribute)) != 0;
}

// The node dump without positions, ids and synthetic subtrees.
inline std::string Shape(const CNode* node) {
    std::ostringstream dump;
    CNode::DumpTree(dump, node);
    static const std::regex kPlace(" id=[0-9]+ \\[[^\\]]*\\]");
    std::istringstream lines(std::regex_replace(dump.str(), kPlace, ""));
    std::string shape;
    std::size_t skipBelow = std::string::npos;  // the indentation of a skipped subtree
    for (std::string line; std::getline(lines, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (skipBelow != std::string::npos && indent > skipBelow) continue;
        skipBelow = IsSyntheticLine(line) ? indent : std::string::npos;
        if (skipBelow == std::string::npos) shape += line + "\n";
    }
    return shape;
}

