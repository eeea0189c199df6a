/*
 * Gives each expansion test its own repository database in a temporary folder, along with a parsed
 * scope document. A test first creates programs and copybooks by name and then links them by those
 * names, since the linking helpers look up stored ids. Build then runs an expansion over that
 * content, and the static helpers turn the resulting drawing into lists that are easy to compare.
 * One observer serves all builds of a test, so its messages and yield count add up until the test
 * resets them.
 */
#pragma once
// A small workspace repository made through the object model (programs that
// call each other through their entries, copybooks that copy each other)
// and a scope document written for the tests.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Expansion.h"
#include "controls/diagramview/core/Scopes.h"
#include "repository/ObjectModel.h"
#include "repository/Repository.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace diagram::testing {

// CallsProgram is composite: its two-step path runs from the caller over the called entry to the
// program owning it, which is the shape that Program and Calls build. The Entries scope shows
// those two steps as plain relations instead.
inline constexpr const char* kTestScopes = R"(<SCOPES><SCOPELIST>
  <SCOPE NAME="Calls" CAPTION="Calls"><RELATION NAME="CallsProgram" COMPOSITE="true"/></SCOPE>
  <SCOPE NAME="Copies" CAPTION="Copybook's copies"><RELATION NAME="CopybookIncludesCopybook" COMPOSITE="false"/></SCOPE>
  <SCOPE NAME="Both" CAPTION="Calls and copies">
    <RELATION NAME="CallsProgram" COMPOSITE="true"/>
    <RELATION NAME="CopybookIncludesCopybook" COMPOSITE="false"/>
  </SCOPE>
  <SCOPE NAME="Entries" CAPTION="Entries"><RELATION NAME="Has" COMPOSITE="false"/><RELATION NAME="Calls" COMPOSITE="false"/></SCOPE>
</SCOPELIST><DEFRELS>
  <DEFREL NAME="CallsProgram" LEFT="PROGRAM" RIGHT="PROGRAM" PATH="Callee|Program" CAPTION="calls"/>
</DEFRELS></SCOPES>)";

// Records what the expansion tells the view.
struct RecordingObserver : ExpansionObserver {
    int yields = 0, cancelAfter = -1;
    QStringList messages;
    // A negative cancelAfter never cancels and leaves yields uncounted. With cancelAfter at 3, the
    // first three calls return true and the fourth and later ones false.
    bool Yield() override { return cancelAfter < 0 || ++yields <= cancelAfter; }
    void TooComplex(const QString& message) override { messages << message; }
};

class RepositoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(model_.Load(std::string(ZIVO_DATA_DIR) + "/repository.model", error)) << error;
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zvdiagram-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        objects_ = ObjectModel::Open((folder_ / "Repository.db").string(), model_, error);
        ASSERT_TRUE(objects_) << error;
        QString scopeError;
        scopes_ = ScopeDocument::Parse(kTestScopes, scopeError);
        ASSERT_TRUE(scopes_) << scopeError.toStdString();
    }
    void TearDown() override {
        // The object model opened on the database goes before its folder is deleted.
        objects_.reset();
        std::filesystem::remove_all(folder_);
    }

    // A program with its entry of the same name.
    std::string Program(const std::string& name) {
        const std::string id = objects_->NewObject("PROGRAM", name).id;
        entries_[name] = objects_->NewObject("PROGRAMENTRY", name).id;
        objects_->Link(id, "Has", entries_[name]);
        return ids_[name] = id;
    }
    void Calls(const std::string& caller, const std::string& callee) {
        // The link goes to the callee's entry, not to the program itself. Both names must have
        // been made by Program before, otherwise at() throws.
        objects_->Link(ids_.at(caller), "Calls", entries_.at(callee));
    }
    std::string Copybook(const std::string& name) { return ids_[name] = objects_->NewObject("COPYBOOK", name).id; }
    void Copies(const std::string& from, const std::string& to) {
        objects_->Link(ids_.at(from), "CopybookIncludesCopybook", ids_.at(to));
    }

    void WriteRecords(const ProgramRecords& records) {
        // A failed assertion leaves only this helper; the calling test carries on.
        std::string error;
        const auto repository = Repository::Open((folder_ / "Repository.db").string(), model_, error);
        ASSERT_TRUE(repository) << error;
        ASSERT_TRUE(repository->WriteProgram(records, error)) << error;
    }

    ExpansionOutcome Build(Diagram& diagram, const QStringList& roots, const QString& scope,
                           const ExpansionOptions& options = {}) {
        Expander expander(*objects_, *scopes_);
        return expander.Build(diagram, roots, scope, options, observer_);
    }

    static QStringList BoxKeys(const Diagram& diagram) {
        QStringList keys;
        for (const Box& box : diagram.Boxes()) keys << box.key;
        return keys;
    }
    // "LEFT > RIGHT" of every edge, in edge order.
    static QStringList EdgeNames(const Diagram& diagram) {
        QStringList edges;
        // Takes everything after the first bar, so PROGRAM|A becomes A.
        for (const Edge& edge : diagram.Edges()) edges << edge.from.section(u'|', 1) + " > " + edge.to.section(u'|', 1);
        return edges;
    }

    RepositoryModel model_;
    std::filesystem::path folder_;
    std::unique_ptr<ObjectModel> objects_;
    std::unique_ptr<ScopeDocument> scopes_;
    std::map<std::string, std::string> ids_, entries_;
    RecordingObserver observer_;
};

}  // namespace diagram::testing
