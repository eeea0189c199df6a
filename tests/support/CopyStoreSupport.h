#pragma once
// Helpers for tests that copy, store and restore trees and compare them.
#include "baselib/Node.h"
#include "baselib/ObjectStore.h"

#include <cstdint>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

// The nodes of a tree through its son chains (sequences included), not types.
inline std::unordered_set<const CNode*> TreeNodes(CNode* root) {
    std::unordered_set<const CNode*> seen;
    std::vector<CNode*> pending{root};
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second) continue;
        for (NodeRef* son = node->FirstSon(); son; son = son->Next()) pending.push_back(son->Get());
    }
    return seen;
}

// A node dump without keyword token ids: a copy's keywords are detached from
// the token stream, so their ids differ from the original's.
inline std::string WithoutKeywordTokens(const std::string& xml) {
    return std::regex_replace(xml, std::regex(R"((id:|id = ")-?[0-9]+)"), "$1");
}

// The container of one root named "Tree".
inline std::vector<std::uint8_t> StoreTree(Persistent* root) {
    ObjectStore store(ObjectStore::Storing);
    store.PutRoot(u"Tree", root);
    return store.Finish();
}
