// The slice project over a small in-memory repository: the look-ups, the
// call closure and its grouping by source; and the workspace dead-code graph
// steps (reachable programs, affected programs).
#include "PLIRules/DeadCode/GlobalDeadCode.h"
#include "PLIRules/Util/SliceProjectModel.h"
#include "baselib/ErrorTable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Objects by id with their attributes, and relations stored once as the
// look-ups' forward names.
class MemoryRepository final : public RepositoryAccess {
public:
    // A PL/I source with its parse status, defining the programs; each
    // program has an entry of its own name and calls the given entries.
    void Source(const std::string& file, int status, const std::vector<std::string>& programs) {
        const String source = Object("VAZ", file, {{"Source", file}, {"ParseStatus", std::to_string(status)}});
        for (const std::string& program : programs) Link(source, "DefinesProgram", Program(program));
    }
    String Program(const std::string& name, bool main = false) {
        if (auto found = byName_.find("Program:" + name); found != byName_.end()) return found->second;
        const String program = Object("Program", name, {{"Language", "VAZ"}, {"MainProgram", main ? "true" : "false"}});
        Link(program, "Has", Entry(name));
        return program;
    }
    void Calls(const std::string& program, const std::string& entry) {
        Link(Program(program), "Calls", Entry(entry));
    }
    void Attribute(const std::string& kind, const std::string& name, const std::string& attribute,
                   const std::string& value) {
        attributes_[{byName_.at(kind + ":" + name), String(attribute)}] = String(value);
    }

    bool Open(const String&) override { return opened_ = true; }
    void Close() override { opened_ = false; }
    String FindObject(const String& kind, const String& attribute, const String& value) override {
        for (const auto& [id, name] : names_) {
            if (kinds_.at(id) != kind) continue;
            String found;
            if (Attribute(id, attribute, found) && found == value) return id;
        }
        return String();
    }
    std::vector<String> Related(const String& object, const String& relation) override {
        static const std::map<String, std::pair<String, bool>> inverse = {
            {String("IsDefinedInPli"), {String("DefinesProgram"), false}},
            {String("BelongsTo"), {String("Has"), false}},
            {String("IsCalledIn"), {String("Calls"), false}}};
        const auto backward = inverse.find(relation);
        const String stored = backward == inverse.end() ? relation : backward->second.first;
        std::vector<String> related;
        for (const auto& [from, name, to] : relations_)
            if (name == stored) {
                if (backward == inverse.end() && from == object) related.push_back(to);
                if (backward != inverse.end() && to == object) related.push_back(from);
            }
        return related;
    }
    bool Attribute(const String& object, const String& name, String& value) override {
        if (name == "Name") {
            value = names_.at(object);
            return true;
        }
        const auto found = attributes_.find({object, name});
        if (found == attributes_.end()) return false;
        value = found->second;
        return true;
    }
    std::vector<String> Collection(const String& kind, const String& folder) override {
        folders_.push_back(folder);
        std::vector<String> objects;
        for (const auto& [id, name] : names_)
            if (kinds_.at(id) == kind) objects.push_back(id);
        return objects;
    }

    bool opened_ = false;
    std::vector<String> folders_;

private:
    String Object(const std::string& kind, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& attributes) {
        // Ids in creation order, as the repository keeps them.
        char id[16];
        std::snprintf(id, sizeof id, "#%04zu", names_.size());
        const String object(id);
        names_[object] = String(name);
        kinds_[object] = String(kind);
        byName_[kind + ":" + name] = object;
        for (const auto& [attribute, value] : attributes) attributes_[{object, String(attribute)}] = String(value);
        return object;
    }
    String Entry(const std::string& name) {
        const auto found = byName_.find("Entry:" + name);
        return found != byName_.end() ? found->second : Object("Entry", name, {});
    }
    void Link(const String& from, const char* relation, const String& to) {
        relations_.push_back({from, String(relation), to});
    }

    std::map<String, String> names_, kinds_;
    std::map<std::string, String> byName_;
    std::map<std::pair<String, String>, String> attributes_;
    std::vector<std::tuple<String, String, String>> relations_;
};

class SliceProjectTest : public testing::Test {
protected:
    void SetUp() override {
        SetRepositoryAccess(&repository_);
        ErrorTable->Reset();
    }
    void TearDown() override { SetRepositoryAccess(nullptr); }

    static std::string Text(const NameSet* names) {
        if (!names) return "(none)";
        std::string text;
        for (const String& name : *names) text += (text.empty() ? "" : " ") + name.ToConstChar();
        return text;
    }
    static std::string Grouped(const SliceProjectModel& model) {
        std::string text;
        for (const auto& [source, programs] : model.ProgramsBySource)
            text += (text.empty() ? "" : "; ") + source.ToConstChar() + ": " + Text(&programs);
        return text;
    }

    MemoryRepository repository_;
};

TEST_F(SliceProjectTest, TheCallClosureEndsOnRecursionAndGroupsBySource) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> calls;
        const char* start;
        bool added;
        const char* grouped;
    } cases[] = {
        {"a program that calls itself", {{"A", "A"}, {"A", "B"}}, "A", true, "ONE.PLI: A B"},
        {"two programs that call each other, across sources", {{"A", "C"}, {"C", "A"}}, "A", true,
         "ONE.PLI: A; TWO.PLI: C"},
        {"a chain through both programs of one source", {{"C", "B"}, {"B", "A"}, {"A", "C"}}, "C", true,
         "ONE.PLI: A B; TWO.PLI: C"},
        {"a program without a source is not added, nor what it calls", {{"LOST", "A"}}, "LOST", false, ""},
        {"calls of entries that no program has lead nowhere", {{"A", "SYSTEM_EXIT"}}, "A", true, "ONE.PLI: A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repository_ = MemoryRepository();
        repository_.Source("one.pli", 1, {"A", "B"});
        repository_.Source("two.pli", 1, {"C"});
        repository_.Program("LOST");
        for (const auto& [from, to] : c.calls) repository_.Calls(from, to);
        SliceProjectModel model;
        EXPECT_EQ(model.AddCallClosure(String(c.start)), c.added);
        EXPECT_EQ(Grouped(model), c.grouped);
        // A second closure from a program already there adds nothing.
        EXPECT_FALSE(model.AddCallClosure(String(c.start)));
    }
}

TEST_F(SliceProjectTest, SourcesAreFoundInAnyCaseAndAskedAsSpelled) {
    repository_.Source("Mixed.pli", 1, {"A"});
    repository_.Attribute("Program", "A", "Source", "Models/Mixed.pli.tree");
    repository_.Source("bad.pli", 2, {"Z"});
    SliceProjectModel model;
    ASSERT_TRUE(model.AddCallClosure(String("A")));
    model.AddSource(String("bad.pli"));
    EXPECT_TRUE(model.HasProgram(String("mixed.PLI"), String("A")));
    EXPECT_EQ(Text(model.GetPrograms(String("MIXED.pli"))), "A");
    model.CollectProgramSources();
    model.CollectEntries();
    String tree;
    EXPECT_TRUE(model.GetProgramSource(String("MIXED.PLI"), tree));
    EXPECT_EQ(tree.ToConstChar(), "Models/Mixed.pli.tree");
    EXPECT_FALSE(model.GetProgramSource(String("Mixed.pli"), tree));
    EXPECT_EQ(Text(model.GetEntries(String("mixed.pli"))), "A");
    // A source that did not parse cleanly has neither a model nor entries.
    EXPECT_FALSE(model.GetProgramSource(String("BAD.PLI"), tree));
    EXPECT_EQ(Text(model.GetEntries(String("bad.pli"))), "");
}

TEST_F(SliceProjectTest, CallersOfTheSliceEntriesBringTheirSources) {
    repository_.Source("one.pli", 1, {"A"});
    repository_.Source("two.pli", 1, {"C", "D"});
    repository_.Calls("C", "A");
    repository_.Calls("D", "A");
    SliceProjectModel model;
    model.AddCallClosure(String("A"));
    model.CollectCallers(String("A"));
    EXPECT_EQ(Text(&model.Entries), "A");
    EXPECT_EQ(Text(&model.CallersByEntry.at(String("A"))), "C D");
    EXPECT_EQ(Grouped(model), "ONE.PLI: A; TWO.PLI: ");
    String entry;
    EXPECT_TRUE(model.FindCallingEntry(String("D"), entry));
    EXPECT_EQ(entry.ToConstChar(), "A");
    EXPECT_FALSE(model.FindCallingEntry(String("A"), entry));
}

TEST_F(SliceProjectTest, ProgramsInFolderReportsProgramsOfUnparsedSources) {
    repository_.Source("good.pli", 1, {"GOOD"});
    repository_.Source("sub/bad.pli", 2, {"BAD"});
    repository_.Program("ORPHAN");
    repository_.Program("COBOLISH");
    repository_.Attribute("Program", "COBOLISH", "Language", "COBOL");
    const std::vector<String> programs = ProgramsInFolder(String());
    EXPECT_EQ(programs, std::vector<String>{String("GOOD")});
    EXPECT_EQ(repository_.folders_, std::vector<String>{String()});
    std::vector<std::string> reported;
    for (const ReportedMessage& m : ErrorTable->Messages())
        reported.push_back(std::to_string(m.number) + " " + m.args.at(0).ToConstChar() + " " +
                           m.args.at(1).ToConstChar());
    EXPECT_EQ(reported, (std::vector<std::string>{"19253 BAD bad.pli", "19253 ORPHAN "}));
}

TEST_F(SliceProjectTest, WithoutARepositoryEveryLookUpFindsNothing) {
    SetRepositoryAccess(nullptr);
    String text;
    EXPECT_FALSE(OpenRepository(String("ws.db")));
    EXPECT_FALSE(SourceOfProgram(String("A"), text));
    EXPECT_FALSE(IsMainProgram(String("A")));
    EXPECT_TRUE(CalledPrograms(String("A")).empty());
    EXPECT_TRUE(ProgramsInFolder(String()).empty());
    SliceProjectModel model;
    EXPECT_FALSE(model.AddCallClosure(String("A")));
}

// The dead-code graph: programs as "NAME@SOURCE>CALLEE,CALLEE" texts.
struct GraphCase {
    const char* name;
    std::vector<const char*> programs;
    std::vector<const char*> roots;
    std::vector<const char*> listedDead;
    const char* reachable;
    const char* affected;
};

std::string Joined(const NameSet& names) {
    std::string text;
    for (const String& name : names) text += (text.empty() ? "" : " ") + name.ToConstChar();
    return text;
}

TEST(GlobalDeadCodeGraph, ReachableAndAffectedPrograms) {
    const GraphCase cases[] = {
        {"programs calling each other are reached together; an uncalled one is not",
         {"MAIN@m>A", "A@a>B", "B@b>A", "LOST@l>A"}, {"MAIN"}, {}, "A B MAIN", ""},
        {"a source with a reached and an unreached program makes the reached one affected, and its callers",
         {"MAIN@m>A", "A@z>", "DEAD@z>", "TOP@t>MAIN"}, {"MAIN", "TOP"}, {}, "A MAIN TOP", "A MAIN TOP"},
        {"listed dead code makes a program affected, and its callers transitively, not its callees",
         {"MAIN@m>MID", "MID@i>LEAF", "LEAF@l>X", "X@x>", "OTHER@o>X"}, {"MAIN", "OTHER"}, {"LEAF"},
         "LEAF MAIN MID OTHER X", "LEAF MAIN MID"},
        {"a program sharing its source with an affected one is affected",
         {"MAIN@m>", "A@s>", "B@s>"}, {"MAIN", "A", "B"}, {"A"}, "A B MAIN", "A B"},
        {"with every program a root (external programs kept) only listed dead code counts",
         {"P@s>", "Q@s>", "R@r>P"}, {"P", "Q", "R"}, {}, "P Q R", ""},
        {"callees outside the project are reached but never affected", {"MAIN@m>EXT"}, {"MAIN"}, {"EXT"},
         "EXT MAIN", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<String, NameSet> callees;
        std::map<String, String> sources;
        ProjectCallGraph graph;
        for (const std::string text : c.programs) {
            const std::size_t at = text.find('@'), arrow = text.find('>');
            const String name(text.substr(0, at));
            graph.programs.push_back(name);
            sources[name] = String(text.substr(at + 1, arrow - at - 1));
            NameSet& called = callees[name];
            for (std::size_t from = arrow + 1; from < text.size();) {
                const std::size_t comma = std::min(text.find(',', from), text.size());
                called.insert(String(text.substr(from, comma - from)));
                from = comma + 1;
            }
        }
        const NameSet dead(c.listedDead.begin(), c.listedDead.end());
        static const NameSet none;
        graph.callees = [&](const String& p) -> const NameSet& {
            const auto found = callees.find(p);
            return found == callees.end() ? none : found->second;
        };
        graph.listedDead = [&](const String& p) { return dead.contains(p); };
        graph.sourceOf = [&](const String& p) { return sources[p]; };
        const std::vector<String> roots(c.roots.begin(), c.roots.end());
        graph.reachable = ReachablePrograms(roots, graph.callees);
        EXPECT_EQ(Joined(graph.reachable), c.reachable);
        EXPECT_EQ(Joined(AffectedPrograms(graph)), c.affected);
    }
}

}  // namespace
