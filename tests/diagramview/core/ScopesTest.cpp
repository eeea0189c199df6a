// The scope document: look-ups by caption and name without regard to case
// and with any character in them, the relation list, the sorted scope list,
// refusal of malformed documents, editing, and the shipped defaults checked
// against the repository model.
#include "tests/diagramview/core/Fixture.h"

#include "controls/diagramview/core/ViewState.h"

#include <QTemporaryDir>

namespace diagram::testing {
namespace {

// Exercises scope documents from XML text to the relations they stand for. Parse turns literal
// text into a ScopeDocument and records a test failure with the reader's message when it is
// refused. Other tests edit and save a document or load the shipped one through LoadForWorkspace,
// then resolve its entries with LoadRelationDefinition against the fixture's model, and one
// expands a diagram from it. The closing tests cover the view's state, whose caption compares a
// stored relation signature with the current scope's.
std::unique_ptr<ScopeDocument> Parse(const QByteArray& text) {
    QString error;
    auto scopes = ScopeDocument::Parse(text, error);
    EXPECT_TRUE(scopes) << error.toStdString();
    return scopes;
}

TEST(ScopesTest, FindsScopesByCaptionOrNameWhateverTheyHold) {
    // The captions hold quotes, a backslash and brackets, which would break a look-up that pasted
    // them into a query. COMPOSITE appears in both cases, and the composite relation is defined
    // outside the scope list.
    const auto scopes = Parse(R"(<S><SCOPELIST>
        <SCOPE NAME="n1" CAPTION="O'Brien's calls"><R NAME="Calls" COMPOSITE="false"/></SCOPE>
        <SCOPE NAME="n2" CAPTION="a&quot;b\c') or ('1'='1"><R NAME="Has" COMPOSITE="FALSE"/></SCOPE>
        <SCOPE NAME="Zed" CAPTION="Zed"><R NAME="CallsProgram" COMPOSITE="true"/></SCOPE>
      </SCOPELIST><DEFREL NAME="CallsProgram" LEFT="PROGRAM" RIGHT="PROGRAM" PATH="Callee|Program"/></S>)");
    ASSERT_TRUE(scopes);
    const struct {
        QString caption, name;
    } found[] = {{"O'Brien's calls", "n1"}, {"o'brien'S CALLS", "n1"}, {"a\"b\\c') or ('1'='1", "n2"}, {"zed", "Zed"}};
    for (const auto& f : found) {
        const auto scope = scopes->FindByCaption(f.caption);
        ASSERT_TRUE(scope) << f.caption.toStdString();
        EXPECT_EQ(scope->name, f.name);
        // Needs no null check of its own: the caption look-up just above has already found this
        // scope.
        EXPECT_EQ(scopes->FindByName(f.name.toUpper())->name, f.name);
    }
    // Part of a caption is no match, and "(none)" is not a scope of the document.
    for (const QString missing : {"", "O'Brien", "' or '1'='1", "(none)"}) EXPECT_FALSE(scopes->FindByCaption(missing));
    // A composite entry is spelled out as left entity, path and right entity, so a changed
    // definition changes the signature; a plain entry gives just its name, an unknown scope
    // nothing.
    EXPECT_EQ(scopes->RelationSignature("Zed"), "PROGRAM(Callee|Program)PROGRAM");
    EXPECT_EQ(scopes->RelationSignature("O'Brien's calls"), "Calls");
    EXPECT_EQ(scopes->RelationSignature("nothing"), "");
    const std::vector<ScopeListEntry> list = scopes->ScopeList("(none)");
    QStringList captions;
    for (const ScopeListEntry& entry : list) captions << entry.caption;
    // The order ignores case: by character code the capital O would come before the small a. The
    // "(none)" entry comes from the argument, not from the document.
    EXPECT_EQ(captions, (QStringList{"(none)", "a\"b\\c') or ('1'='1", "O'Brien's calls", "Zed"}));
    EXPECT_EQ(ScopeNameOfCaption(list, "zed"), "Zed");
    EXPECT_EQ(ScopeCaptionOfName(list, "N1"), "O'Brien's calls");
    EXPECT_EQ(ScopeNameOfCaption(list, "none of them"), "");
}

TEST(ScopesTest, RefusesMalformedDocuments) {
    // Each message is only a fragment looked for in the error, so the rest of the wording may
    // change. The value yes is refused, while FALSE in capitals was accepted above.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<SCOPES><SCOPELIST>", "not well-formed"},
        {"<SCOPES/>", "no SCOPELIST"},
        {"<S><SCOPELIST><SCOPE NAME='a'/></SCOPELIST></S>", "CAPTION"},
        {"<S><SCOPELIST><OTHER/></SCOPELIST></S>", "not a SCOPE"},
        {"<S><SCOPELIST>text</SCOPELIST></S>", "not a SCOPE"},
        {"<S><SCOPELIST><SCOPE NAME='a' CAPTION='a'><R/></SCOPE></SCOPELIST></S>", "no NAME"},
        {"<S><SCOPELIST><SCOPE NAME='a' CAPTION='a'><R NAME='x' COMPOSITE='yes'/></SCOPE></SCOPELIST></S>", "COMPOSITE"},
        {"<S><SCOPELIST/><DEFREL NAME='x' LEFT='A' RIGHT='B'/></S>", "PATH"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by the previous one cannot satisfy the check.
        QString error;
        EXPECT_FALSE(ScopeDocument::Parse(c.text, error)) << c.text;
        EXPECT_TRUE(error.contains(c.message)) << c.text << ": " << error.toStdString();
    }
}

TEST(ScopesTest, EditsAreCheckedAndSavedForTheNextLoad) {
    auto scopes = Parse("<SCOPES><SCOPELIST/></SCOPES>");
    QString error;
    // The three refusals that follow differ from existing values only in case: mine repeats the
    // name Mine, BOB'S the caption Bob's, and (None) the caption reserved by the argument.
    EXPECT_TRUE(scopes->AddScope({"Mine", "Bob's", {{"CallsProgram", true}}}, "(none)", error));
    EXPECT_FALSE(scopes->AddScope({"mine", "Other", {}}, "(none)", error));
    EXPECT_FALSE(scopes->AddScope({"Other", "BOB'S", {}}, "(none)", error));
    EXPECT_FALSE(scopes->AddScope({"None", "(None)", {}}, "(none)", error));
    EXPECT_TRUE(scopes->SetComposite({"CallsProgram", "PROGRAM", "PROGRAM", "Callee|Program", ""}, error));
    // The scope keeps its own name, which must not count as a clash with itself.
    EXPECT_TRUE(scopes->ReplaceScope("Mine", {"Mine", "Renamed", {{"Has", false}}}, "(none)", error));
    QTemporaryDir workspace;
    // Saved under the name LoadForWorkspace looks for; under another name the next load would not
    // find these edits.
    ASSERT_TRUE(scopes->Save(workspace.filePath(ScopeDocument::FileName()), error)) << error.toStdString();
    const auto read = ScopeDocument::LoadForWorkspace(workspace.path(), ZIVO_DATA_DIR, error);
    ASSERT_TRUE(read) << error.toStdString();
    // Exactly one scope shows that the workspace's document is used in place of the one in the
    // data folder, not merged with it.
    ASSERT_EQ(read->Scopes().size(), 1u);
    EXPECT_EQ(read->Scopes()[0].caption, "Renamed");
    EXPECT_EQ(read->Scopes()[0].entries, (std::vector<ScopeEntry>{{"Has", false}}));
    // The definition outlives the scope entry that used it, which the replacement removed.
    EXPECT_EQ(read->FindComposite("callsprogram")->path, "Callee|Program");
    EXPECT_TRUE(read->RemoveScope("MINE"));
    EXPECT_TRUE(read->Scopes().empty());
}

using ShippedScopesTest = RepositoryFixture;

// Every entry of every shipped scope names a relation the model holds, or a
// composite relation whose path the model walks from its left entity to its
// right one.
TEST_F(ShippedScopesTest, EveryEntryResolvesAgainstTheModel) {
    // Holds no scope document, so the load falls back to the data folder.
    QTemporaryDir emptyWorkspace;
    QString error;
    const auto shipped = ScopeDocument::LoadForWorkspace(emptyWorkspace.path(), ZIVO_DATA_DIR, error);
    ASSERT_TRUE(shipped) << error.toStdString();
    ASSERT_TRUE(shipped->FindByCaption("Calls"));
    for (const Scope& scope : shipped->Scopes()) {
        EXPECT_FALSE(scope.entries.empty()) << scope.name.toStdString();
        for (const ScopeEntry& entry : scope.entries) {
            const RelationDefinition definition = LoadRelationDefinition(*objects_, *shipped, entry);
            EXPECT_TRUE(definition.Usable()) << scope.name.toStdString() << " " << entry.name.toStdString();
            // Walks the path by entity: a forward step leads to the relation's "to" end, a
            // backward one to its "from" end. After the last step the walk must stand on the right
            // entity.
            QString entity = definition.leftEntity;
            for (const RelationStep& step : definition.path) {
                const ModelRelationType* relation = model_.Relation(step.relation);
                // Has to end the test, because the next line dereferences the relation.
                ASSERT_TRUE(relation);
                entity = QString::fromStdString(step.forward ? relation->to.type : relation->from.type);
            }
            EXPECT_EQ(entity, definition.rightEntity) << entry.name.toStdString();
        }
    }
}

// The shipped "Calls" scope from a source: its program, then the programs
// that one calls, left to right.
TEST_F(ShippedScopesTest, CallsReachesTheCalledProgramsFromASource) {
    QTemporaryDir emptyWorkspace;
    QString error;
    const auto shipped = ScopeDocument::LoadForWorkspace(emptyWorkspace.path(), ZIVO_DATA_DIR, error);
    ASSERT_TRUE(shipped) << error.toStdString();
    const std::string source = objects_->NewObject("VAZ", "A.pli").id;
    Program("A");
    Program("B");
    Calls("A", "B");
    // Comes after Program("A"), whose id is looked up here.
    objects_->Link(source, "DefinesProgram", ids_["A"]);
    Diagram diagram;
    Expander expander(*objects_, *shipped);
    // Start keys are the entity and the name joined by a bar, the same form the boxes carry.
    expander.Build(diagram, {"VAZ|A.pli"}, "Calls", {}, observer_);
    EXPECT_EQ(BoxKeys(diagram), (QStringList{"VAZ|A.pli", "PROGRAM|A", "PROGRAM|B"}));
    EXPECT_EQ(EdgeNames(diagram), (QStringList{"A.pli > A", "A > B"}));
}

TEST_F(ShippedScopesTest, AmbiguousEndNamesAndUnknownRelationsArePassedOver) {
    // Callee is a valid first step, so Broken fails only at its second. NoSuch is no relation of
    // the model, and Missing claims to be composite without a definition.
    const auto scopes = Parse(R"(<S><SCOPELIST/>
        <DEFREL NAME="AnyPort" LEFT="PROGRAM" RIGHT="DATAPORT" PATH="Port"/>
        <DEFREL NAME="Broken" LEFT="PROGRAM" RIGHT="PROGRAM" PATH="Callee|NoSuchEnd"/></S>)");
    for (const ScopeEntry& entry : {ScopeEntry{"AnyPort", true}, ScopeEntry{"Broken", true}, ScopeEntry{"NoSuch", false},
                                    ScopeEntry{"Missing", true}})
        EXPECT_FALSE(LoadRelationDefinition(*objects_, *scopes, entry).Usable()) << entry.name.toStdString();
    // Read from its right end a relation between copybooks goes against it.
    const RelationDefinition copies =
        Reversed(LoadRelationDefinition(*objects_, *scopes, {"CopybookIncludesCopybook", false}));
    // Both ends are copybooks, so the step's direction flag is all that tells the reversed
    // relation from the original.
    EXPECT_EQ(copies.path, (std::vector<RelationStep>{{"CopybookIncludesCopybook", false}}));
}

TEST(ViewCaptionTest, NamesTheFileTheScopeAndAChangedScope) {
    const auto scopes = Parse(kTestScopes);
    DiagramViewState state;
    state.diagramFile = "/ws/Output/Calls.dgm.xml";
    state.currentScope = "Calls";
    // The signature belongs to Calls. Once the current scope is Entries the two differ, and the
    // caption gains its warning.
    state.scopeSignature = scopes->RelationSignature("Calls");
    EXPECT_EQ(ViewCaption(state, *scopes), "View (Calls.dgm.xml) - Calls");
    state.currentScope = "Entries";
    EXPECT_EQ(ViewCaption(state, *scopes), "View (Calls.dgm.xml) - Entries - Warning! Scope has been changed");
    state.currentScope = "(none)";
    // "(none)" has an empty signature, so an empty stored one matches it and neither a scope nor a
    // warning is shown.
    state.scopeSignature = "";
    state.diagramFile = "Diagram3";
    EXPECT_EQ(ViewCaption(state, *scopes), "View (Diagram3)");
}

TEST(ViewStateTest, RootAndRebuildKeepEveryKeyOnceInItsFirstOrder) {
    DiagramViewState state;
    state.AddStartKey("P|A");
    // The same key in another case; the first spelling stays.
    state.AddStartKey("p|a");
    state.MakeRoots({"P|C", "P|B"});
    EXPECT_EQ(state.rootKeys.Keys(), (QStringList{"P|C", "P|B"}));
    // MakeRoots adds to the roots it finds: C, B followed by B, A gives C, B, A. Rebuild then puts
    // the start key first and drops its repeat, leaving A, C, B.
    state.MakeRoots({"P|B", "P|A"});
    state.Rebuild();
    EXPECT_EQ(state.rootKeys.Keys(), (QStringList{"P|A", "P|C", "P|B"}));
    state.SetMirrored(true);
    EXPECT_TRUE(state.expandLeft && !state.expandRight);
}

}  // namespace
}  // namespace diagram::testing
