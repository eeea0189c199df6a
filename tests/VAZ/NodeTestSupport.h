/*
 * Gives each test an arena of its own for nodes and access to the class table by name, with
 * helpers that store a tree as bytes and read fixture files. The family is registered once per
 * suite, before Info or MarkOf looks up a class. ReportRecorder stands apart: it takes over the
 * global check setting and sink for its lifetime.
 */
#pragma once
// Shared by the node-class tests: the registered family, a node arena per test,
// and a recorder of check reports.
#include "VAZ/Nodes/NodeClassInfo.h"
#include "VAZ/Nodes/Nodes.h"
#include "baselib/Check.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct Report {
    std::string path;
    int line;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.path << ':' << r.line;
}

// Records the check reports made while it lives; checks are on unless told.
class ReportRecorder {
public:
    explicit ReportRecorder(bool skipChecks = false) : skip_(DoDebug()) {
        SetDoDebug(skipChecks);
        // The sink keeps a pointer to this object, so the object must neither move nor be copied,
        // and the destructor must put the old sink back before reports is gone.
        previous_ = SetAssertSink([this](const char* path, int line) { reports.push_back({path, line}); });
    }
    ~ReportRecorder() {
        SetAssertSink(previous_);
        SetDoDebug(skip_);
    }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    // Leaves the list empty, so one recorder can check several steps in turn.
    std::vector<Report> Take() { return std::exchange(reports, {}); }

    std::vector<Report> reports;

private:
    bool skip_;
    AssertSink previous_;
};

class NodeTest : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterNodeFamily(); }

    static const NodeClassInfo& Info(const char* name) {
        const NodeClassInfo* info = FindNodeClass(name);
        EXPECT_NE(info, nullptr) << name;
        return *info;
    }
    static int MarkOf(const char* name) { return CpliNode::iFamily + Info(name).index; }
    // The stored form of a tree kept under one root name.
    static std::vector<std::uint8_t> Store(Persistent* root, const char16_t* name = u"Tree") {
        ObjectStore store(ObjectStore::Storing);
        store.PutRoot(name, root);
        return store.Finish();
    }

    NodeArena arena_;
    // Must stay below arena_: members are built in order and destroyed in reverse, so the scope
    // ends while its arena still exists.
    NodeArena::Scope scope_{arena_};
};

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ZIVO_FIXTURES_DIR) + "/VAZ/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::vector<std::string>> FixtureRows(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream text(ReadFixture(name));
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        // Blank lines give no row, so a row's index is not its line number.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}
