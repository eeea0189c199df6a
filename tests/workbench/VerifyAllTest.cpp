// The sample application through the workbench's platform without a window:
// registered, included into the first project and verified by "VerifyAll"
// through the method executor running the real analysis host.
#include "WorkbenchSupport.h"

#include "methods/Executor.h"
#include "services/content/Reverify.h"
#include "services/registration/Registration.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace workbench_test {
namespace {

// Fixture that fills the workspace with the sample application plus one deliberately bad pair,
// BROKEN and FAULTY. The tests then either call VerifyAll below, which hands over the whole
// project, or drive a MethodExecutor with ids of their own choosing. Setup only registers the
// sources and verifies nothing, so a test that needs statuses, records or error files has to run a
// verification first.
class VerifyAllTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        const fs::path samples = ZIVO_SAMPLES_DIR;
        std::vector<std::string> programs, members;
        // The iteration does not descend, and the regular-file test drops the subfolders, so the
        // programs are just the files directly in the samples folder.
        for (const auto& entry : fs::directory_iterator(samples))
            if (entry.is_regular_file()) programs.push_back(entry.path().string());
        // Both subfolders supply include members here, even the one that is called VAZ like the
        // type of the programs.
        for (const char* folder : {"include", "VAZ"})
            for (const auto& entry : fs::directory_iterator(samples / folder)) members.push_back(entry.path().string());
        // A program whose include member holds an error.
        WriteFile(root / "extra/BROKEN.pli", " BROKEN: PROC;\n   %INCLUDE FAULTY;\n END BROKEN;\n");
        WriteFile(root / "extra/FAULTY.pli", "   DCL A FIXED BIN;\n   A = ;\n");
        programs.push_back((root / "extra/BROKEN.pli").string());
        members.push_back((root / "extra/FAULTY.pli").string());
        // Directory iteration has no defined order; sorting keeps the registration order the same
        // on every machine.
        std::sort(programs.begin(), programs.end());

        Registrator registrator(frontEnd);
        programIds = registrator.RegisterFiles(programs, "", nullptr);  // by extension
        // The members end in .pli just as the programs do, so typing by extension could not tell
        // them apart and their type is given explicitly.
        memberIds = registrator.RegisterFiles(members, "PLIINCLUDE", nullptr);
        // A file that yields no id would shift every later expectation, so a mismatch is fatal,
        // and a fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(programIds.size(), programs.size());
        ASSERT_EQ(memberIds.size(), members.size());
        std::vector<std::string> all = programIds;
        all.insert(all.end(), memberIds.begin(), memberIds.end());
        // VerifyAll takes its objects from the current project's contents, so anything left out of
        // the project here would never be verified.
        ASSERT_TRUE(registrator.IncludeIntoProject(frontEnd.CurrentProjectId(), all, false, ""));
    }

    // Verifies everything the project contains, include members as well as programs, and waits for
    // the end. The result is the run's exit code: 0 when all programs are good, 2 as soon as one
    // is bad. Each call also checks that the executor announced a changed repository.
    int VerifyAll() {
        MethodExecutor executor(ZVANALYZE_PATH);
        bool changed = false;
        // Connected before the run starts, so that a signal sent early in the run is not lost.
        QObject::connect(&executor, &MethodExecutor::repositoryChanged, [&] { changed = true; });
        Registrator registrator(frontEnd);
        std::vector<std::string> members;
        for (const ObjectRef& o : Repository().ContainedObjects(frontEnd.CurrentProjectId())) members.push_back(o.id);
        registrator.VerifyRegisteredObjects(executor, members);
        const int code = executor.Wait();
        EXPECT_TRUE(changed);
        return code;
    }

    // Gives an empty id for an unknown object instead of dereferencing nothing, so a missing
    // object shows up as a failed expectation in the test that asked for it.
    std::string IdOf(const std::string& type, const std::string& name) {
        auto object = Repository().FindObject(type, name);
        return object ? object->id : std::string();
    }

    std::vector<std::string> programIds, memberIds;
};

TEST_F(VerifyAllTest, EveryProgramIsVerifiedWithItsRecordsStatusAndErrorFile) {
    EXPECT_EQ(VerifyAll(), 2);  // BROKEN is bad
    const std::string broken = IdOf("VAZ", "BROKEN.pli");
    for (const std::string& id : programIds) {
        SCOPED_TRACE(id);
        // BROKEN is the one program allowed to fail; a sample that stops verifying cleanly breaks
        // this test too.
        const bool isBroken = id == broken;
        EXPECT_EQ(Attribute(id, "ParseStatus"), isBroken ? "2" : "1");
        // A source with messages has its error file, a usable one its model;
        // both are recorded as derived, so invalidation and deletion take them.
        const std::string source = Attribute(id, "Source");
        // The model mirrors the source path under Models: Sources/VAZ/PAYROLL.pli becomes
        // Models/Sources/VAZ/PAYROLL.pli.tree.
        const std::string model = "Models/" + source + ".tree";
        EXPECT_EQ(fs::exists(workspace / model), !isBroken);
        // The vectors are compared in order, the model before the error file. Whether a good
        // program has an error file is read from disk, because messages short of an error may
        // leave one; BROKEN must have the error file alone.
        std::vector<DerivedFile> expected;
        if (!isBroken) expected.push_back({'.', model});
        if (fs::exists(workspace / (source + ".errors"))) expected.push_back({'.', source + ".errors"});
        EXPECT_EQ(Repository().DerivedFiles(id), expected);
    }
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/BILLING.pli.errors"));  // clean
    // The records of a good program hang under its registered object.
    const auto defined = Repository().Related(IdOf("VAZ", "ORDERS.pli"), "DefinesProgram");
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined.front().name, "ORDERS");
    // The include members a program names are its registered members.
    const auto included = Repository().Related(IdOf("VAZ", "PAYROLL.pli"), "Includes");
    ASSERT_EQ(included.size(), 1u);
    EXPECT_EQ(included.front().id, IdOf("PLIINCLUDE", "EMPREC.pli"));
    // The program writes just EMPREC; verification must resolve that to the registered EMPREC.pli
    // and not leave a second object under the bare name.
    EXPECT_FALSE(Repository().FindObject("PLIINCLUDE", "EMPREC"));
    // The error lies in the include member and is reported as its own.
    const std::string text = ReadFile(workspace / "Sources/VAZ/BROKEN.pli.errors");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // type, member name, then the line, which is 2 for the statement without a value.
    EXPECT_EQ(text.rfind("\"PLIINCLUDE\" \"FAULTY.pli\" 2 ", 0), 0u) << text;
    EXPECT_NE(text.find(" error Verify "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(Repository().DerivedFiles(broken), (std::vector<DerivedFile>{{'.', "Sources/VAZ/BROKEN.pli.errors"}}));
    // One log line per program, and the progress went through all of them.
    const auto verified = std::count_if(log.entries.begin(), log.entries.end(),
                                        [](const RecordingLog::Entry& e) { return e.operation == "Verify" && !e.objectId.empty(); });
    // Entries without an object id, such as the closing summary, are filtered out before the
    // count.
    EXPECT_EQ(std::size_t(verified), programIds.size());
    // The include members were handed over too, yet the progress counts programs only, and it is
    // hidden again once the run is over.
    EXPECT_EQ(progress.value, int(programIds.size()));
    EXPECT_FALSE(progress.shown);
}

TEST_F(VerifyAllTest, VerifyingAgainKeepsRegistrationMembershipAndUserLinksAndMendedSourcesLoseTheirErrorFile) {
    const std::string broken = IdOf("VAZ", "BROKEN.pli");
    const std::string orders = IdOf("VAZ", "ORDERS.pli");
    const std::string faulty = IdOf("PLIINCLUDE", "FAULTY.pli");
    VerifyAll();
    // The link uses the same relation that verification records for included members, so this
    // shows that a new run does not simply wipe the relation and rebuild it from the source.
    Repository().Link(orders, "Includes", faulty);  // a user link
    // The workspace copy is mended, not the file it was registered from, because the host reads
    // the sources in the workspace.
    WriteFile(workspace / "Sources/PLIINCLUDE/FAULTY.pli", "   DCL A FIXED BIN;\n   A = 1;\n");
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_EQ(Attribute(broken, "ParseStatus"), "1");
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/BROKEN.pli.errors"));
    // The record of the error file has to go along with the file; now that the program is good,
    // its model takes that place.
    EXPECT_EQ(Repository().DerivedFiles(broken), (std::vector<DerivedFile>{{'.', "Models/Sources/VAZ/BROKEN.pli.tree"}}));
    for (const std::string& id : programIds) {
        // Attribute answers "<unset>" for a value that is not there, so this checks that the run
        // kept the registration's own attributes.
        EXPECT_NE(Attribute(id, "Source"), "<unset>") << id;
        EXPECT_NE(Attribute(id, "OriginalSource"), "<unset>") << id;
    }
    // The same count as setup included: verifying neither drops a member of the project nor adds
    // objects to it.
    EXPECT_EQ(Repository().ContainedObjects(frontEnd.CurrentProjectId()).size(), programIds.size() + memberIds.size());
    const auto included = Repository().Related(orders, "Includes");
    EXPECT_TRUE(std::any_of(included.begin(), included.end(), [&](const ObjectRef& o) { return o.id == faulty; }));
}

TEST_F(VerifyAllTest, InvalidatingAMemberUnverifiesItsProgramsUntilTheyAreVerifiedAgain) {
    const std::string payroll = IdOf("VAZ", "PAYROLL.pli"), broken = IdOf("VAZ", "BROKEN.pli");
    const std::string orders = IdOf("VAZ", "ORDERS.pli");
    // Gives the programs the statuses, records and files that the invalidation must then take
    // away.
    VerifyAll();
    RegistrationService registration;
    // PAYROLL includes EMPREC and BROKEN includes FAULTY, so one good and one bad program are
    // affected.
    for (const char* member : {"EMPREC.pli", "FAULTY.pli"})
        EXPECT_TRUE(registration.Invalidate(frontEnd, IdOf("PLIINCLUDE", member))) << member;
    for (const std::string& id : {payroll, broken}) {
        EXPECT_EQ(Attribute(id, "ParseStatus"), "<unset>") << id;
        EXPECT_TRUE(Repository().Related(id, "DefinesProgram").empty()) << id;
        EXPECT_TRUE(Repository().DerivedFiles(id).empty()) << id;
    }
    EXPECT_FALSE(fs::exists(workspace / "Sources/VAZ/BROKEN.pli.errors"));
    EXPECT_FALSE(fs::exists(workspace / "Models/Sources/VAZ/PAYROLL.pli.tree"));
    EXPECT_EQ(Attribute(orders, "ParseStatus"), "1");  // uses neither
    EXPECT_EQ(Attribute(payroll, "Source"), "Sources/VAZ/PAYROLL.pli");  // the user's values stay
    VerifyAll();
    EXPECT_EQ(Attribute(payroll, "ParseStatus"), "1");
    EXPECT_EQ(Repository().Related(payroll, "DefinesProgram").size(), 1u);
    // FAULTY was never mended, so BROKEN comes back bad and its error file is written anew.
    EXPECT_TRUE(fs::exists(workspace / "Sources/VAZ/BROKEN.pli.errors"));
    // An unknown id is reported by the return value.
    EXPECT_FALSE(registration.Invalidate(frontEnd, "VAZ#999"));
}

// A save's steps with the real services: the member is invalidated with
// its programs and, the option being Yes, they are verified again at once.
struct HostSaveSteps : reverify::SaveSteps {
    explicit HostSaveSteps(FrontEnd& frontEnd) : frontEnd(frontEnd) {}
    // Reached only if the saved option is not honoured, so any call is a test failure; returning
    // false supplies no answer.
    bool AskVerify(const std::vector<std::string>&, std::vector<reverify::VerifyItem>&, bool&) override {
        ADD_FAILURE() << "the option Yes asks nothing";
        return false;
    }
    void Invalidate(const std::string& id) override { RegistrationService().Invalidate(frontEnd, id); }
    // Opens the project before the run, since the executor works on whatever the front end has
    // open, and waits for the end so that the test can read the results as soon as AfterSave
    // returns. The ids are kept for comparison.
    void Verify(const std::string& project, const std::vector<std::string>& ids) override {
        EXPECT_TRUE(frontEnd.OpenProject(project));
        MethodExecutor executor(ZVANALYZE_PATH);
        QStringList list;
        for (const std::string& id : ids) list.append(QString::fromStdString(id));
        EXPECT_TRUE(executor.Run("VerifyAll", frontEnd, list));
        executor.Wait();
        runs.push_back(ids);
    }
    void RestoreScope(const std::string& project) override { frontEnd.OpenProject(project); }
    // Held by reference, so the front end must outlive the steps.
    FrontEnd& frontEnd;
    // One entry per Verify call, which lets the test see both how many runs there were and what
    // each contained.
    std::vector<std::vector<std::string>> runs;
};

TEST_F(VerifyAllTest, SavingABrokenMemberReverifiesItsProgramWithTheRealHost) {
    const std::string payroll = IdOf("VAZ", "PAYROLL.pli"), emprec = IdOf("PLIINCLUDE", "EMPREC.pli");
    VerifyAll();
    // The program must be good beforehand, or the bad status after the save would prove nothing.
    ASSERT_EQ(Attribute(payroll, "ParseStatus"), "1");
    const std::string options = (root / "Options.User.xml").string();
    std::string error;
    ASSERT_TRUE(EnsureOptionsFile(options, std::string(ZIVO_DATA_DIR) + "/options/Options.User.xml", error)) << error;
    OptionsDocument userOptions;
    ASSERT_TRUE(userOptions.Load(options, error)) << error;
    ASSERT_TRUE(reverify::WriteVerifyOption(userOptions, reverify::kVerifyYes, error)) << error;

    // The member's text as the editor saved it, with a broken statement.
    const fs::path member = workspace / Attribute(emprec, "Source");
    WriteFile(member, ReadFile(member) + "   A = ;\n");
    HostSaveSteps steps(frontEnd);
    const auto affected = reverify::AfterSave(Repository(), &userOptions, {{emprec, emprec}}, emprec,
                                              frontEnd.GetZivoName(FrontEnd::kCurrentProject),
                                              frontEnd.CurrentProjectId(), steps);
    // The member was saved, but what gets verified again is the program that includes it, once and
    // in a single run.
    EXPECT_EQ(affected, std::vector<std::string>{payroll});
    EXPECT_EQ(steps.runs, std::vector<std::vector<std::string>>{{payroll}});
    EXPECT_EQ(Attribute(payroll, "ParseStatus"), "2");
    const std::string errors = ReadFile(workspace / (Attribute(payroll, "Source") + ".errors"));
    EXPECT_NE(errors.find("\"PLIINCLUDE\" \"EMPREC.pli\" 7 8 error Verify "), std::string::npos) << errors;
    // Yes was written before the save and the option reads Ask after it, so the setting does not
    // outlast this one save.
    EXPECT_EQ(reverify::ReadVerifyOption(userOptions), reverify::kVerifyAsk);
}

// Starts the host directly rather than through the executor, so that the host's own checks are
// what is tested.
TEST_F(VerifyAllTest, TheHostRefusesObjectsItCannotVerify) {
    const std::string db = (workspace / FrontEnd::kRepositoryFile).string();
    const std::string escaping = Repository().NewObject("VAZ", "ESCAPE.pli").id;
    // The path climbs out of the workspace folder, and the host must refuse it before reading
    // anything there.
    Repository().Post(ObjectEdit(escaping).Set("Source", "../../etc/passwd"));
    const std::string folder = Repository().NewObject("FOLDER", "Empty").id;
    struct Case {
        QStringList arguments;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {{"verify", "--workspace", QString::fromStdString(db), "--objects", "VAZ#999"}, "no object VAZ#999"},
             {{"verify", "--workspace", QString::fromStdString(db), "--objects", QString::fromStdString(escaping)},
              "lies outside the workspace"},
             {{"verify", "--workspace", QString::fromStdString(db), "--objects", QString::fromStdString(folder)},
              "has no source"},
             {{"verify", "--objects", "VAZ#1"}, "--objects needs --workspace"},
             {{"verify", "--workspace", QString::fromStdString(db), "--objects"}, "--objects needs at least one"}}) {
        QProcess host;
        host.start(ZVANALYZE_PATH, QStringList{"--project", QString::fromStdString(workspace.string())} + c.arguments);
        // Fatal after 60 seconds, because the exit code means nothing while the process is still
        // running.
        ASSERT_TRUE(host.waitForFinished(60000));
        // A bad program also ends in 2, so the message on standard error is what tells a refusal
        // from a verification result.
        EXPECT_EQ(host.exitCode(), 2);
        const std::string err = host.readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

// The window's progress lets pending events in while a source's line is
// handled, so the host's next output (and its end) can arrive in the middle
// of it: every source still gets its own outcome, and the summary comes last.
TEST_F(VerifyAllTest, EachSourceKeepsItsOutcomeWhenTheProgressLetsEventsIn) {
    struct PumpingProgress : RecordingProgress {
        void Increase(int step) override {
            RecordingProgress::Increase(step);
            QCoreApplication::processEvents();
        }
    } pumping;
    frontEnd.SetProgress(&pumping);
    // Driven by the event loop, as in the window (not waited for).
    MethodExecutor executor(ZVANALYZE_PATH);
    QEventLoop loop;
    // A value that stands for "not finished yet"; -1 would not do, as a cancelled run ends with
    // it.
    int code = -2;
    QObject::connect(&executor, &MethodExecutor::finished, [&](int exitCode) {
        code = exitCode;
        loop.quit();
    });
    QStringList ids;
    for (const std::string& id : programIds) ids << QString::fromStdString(id);
    ASSERT_TRUE(executor.Run("VerifyAll", frontEnd, ids));
    // The run may already have finished inside Run. A quit sent before exec has no effect, so
    // entering the loop then would wait forever.
    if (code == -2) loop.exec();
    EXPECT_EQ(code, 2);
    // The pumping progress is local to this test, so the front end gets the fixture's own back
    // before it goes out of scope.
    frontEnd.SetProgress(&progress);
    const std::string broken = IdOf("VAZ", "BROKEN.pli");
    std::size_t sources = 0;
    for (const RecordingLog::Entry& entry : log.entries) {
        if (entry.operation != "Verify" || entry.objectId.empty()) continue;
        ++sources;
        const bool bad = entry.text.find(": bad") != std::string::npos;
        // Compares the outcome in the text with the object the entry belongs to, so results
        // swapped between two sources fail even when the totals are right.
        EXPECT_EQ(bad, entry.objectId == broken) << entry.text;
    }
    EXPECT_EQ(sources, programIds.size());
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.back().text.rfind("Verified ", 0), 0u) << log.entries.back().text;
}

TEST_F(VerifyAllTest, ACancelledRunLeavesEverySourceWholeAndIsLogged) {
    MethodExecutor executor(ZVANALYZE_PATH);
    QStringList ids;
    for (const std::string& id : programIds) ids << QString::fromStdString(id);
    // Clears a cancel left pressed, so that the run can only end through the call below.
    frontEnd.SetCancelPressed(false);
    ASSERT_TRUE(executor.Run("VerifyAll", frontEnd, ids));
    executor.Cancel();
    EXPECT_EQ(executor.Wait(), -1);
    EXPECT_EQ(log.entries.back().kind, -3);
    // Whatever was written is whole: a verified program has its records.
    for (const std::string& id : programIds) {
        // How far the run got depends on timing, so no number of verified programs is expected,
        // only that a good status never stands without its records.
        if (Attribute(id, "ParseStatus") == "1") {
            EXPECT_FALSE(Repository().Related(id, "DefinesProgram").empty()) << id;
        }
    }
    EXPECT_FALSE(executor.Run("NoSuchAction", frontEnd, ids));
    // Text shaped like a command line option is refused as an object id, so the run never starts
    // and the log names the reason.
    EXPECT_FALSE(executor.Run("VerifyAll", frontEnd, {"--workspace", "/tmp/other.db"}));
    EXPECT_NE(log.entries.back().text.find("is not an object id"), std::string::npos);
}

// "Expand.Pli.Editor" preprocesses the editor's text handed over beside the
// source: the macros expanded, the include member copied in; one object at
// a time, and only one with a source.
TEST_F(VerifyAllTest, ExpansionRunsThePreprocessorOnTheTextBesideTheSource) {
    const std::string payroll = IdOf("VAZ", "PAYROLL.pli");
    const std::string source = Attribute(payroll, "Source");
    // The editor's text is expected in a file named like the source with .in added; here it is
    // simply the unchanged source.
    fs::copy_file(workspace / source, workspace / (source + ".in"));
    MethodExecutor executor(ZVANALYZE_PATH);
    ASSERT_TRUE(executor.Run("Expand.Pli.Editor", frontEnd, {QString::fromStdString(payroll)}));
    EXPECT_EQ(executor.Wait(), 0);
    const QStringList arguments = executor.LastArguments();
    // Only the part from the verb onwards is compared, as the arguments before it depend on the
    // test's folder. The result goes to the source's name with .out added.
    EXPECT_EQ(arguments.mid(arguments.indexOf("preprocess")),
              (QStringList{"preprocess", QString::fromStdString(source + ".in"), QString::fromStdString(source + ".out")}));
    const std::string expanded = ReadFile(workspace / (source + ".out"));
    EXPECT_NE(expanded.find("DECLARE (TOTAL_PAY, PAY) FIXED DECIMAL (11, 2) INITIAL (0);"), std::string::npos) << expanded;
    EXPECT_NE(expanded.find("2 RATE"), std::string::npos) << expanded;  // from the member EMPREC
    // A percent sign left over would mean a macro statement or an %INCLUDE that was not carried
    // out.
    EXPECT_EQ(expanded.find('%'), std::string::npos) << expanded;

    const QStringList two{QString::fromStdString(payroll), QString::fromStdString(IdOf("VAZ", "ORDERS.pli"))};
    EXPECT_FALSE(executor.Run("Expand.Pli.Editor", frontEnd, two));
    const std::string sourceless = Repository().NewObject("VAZ", "EMPTY.pli").id;
    EXPECT_FALSE(executor.Run("Expand.Pli.Editor", frontEnd, {QString::fromStdString(sourceless)}));
    EXPECT_NE(log.entries.back().text.find("the object EMPTY.pli has no source"), std::string::npos)
        << log.entries.back().text;  // named as the user knows it, not by its id
}

// "Regenerate" writes the program and its include files beside a component
// list and registers them as the program's target object, found again by
// the next run; the object takes its files with it when it goes.
TEST_F(VerifyAllTest, RegenerationRegistersTheProgramsTargetFiles) {
    const std::string payroll = IdOf("VAZ", "PAYROLL.pli");
    MethodExecutor executor(ZVANALYZE_PATH);
    // The second pass must find the target of the first one; the single TARGET object expected
    // below fails if it registers another.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(executor.Run("Regenerate", frontEnd, {QString::fromStdString(payroll)}));
        // Anything below 2 will do, so a regeneration with mere warnings passes as well.
        EXPECT_LT(executor.Wait(), 2);
    }
    const QStringList arguments = executor.LastArguments();
    EXPECT_EQ(arguments.mid(arguments.indexOf("regenerate")),
              (QStringList{"regenerate", "--multi-file", QString::fromStdString(Attribute(payroll, "Source")),
                           "Output/Targets/PAYROLL.pli/PAYROLL.pli"}));
    ASSERT_EQ(Repository().ObjectsOfType("TARGET").size(), 1u);
    // The target bears the program's name and differs from it by type alone.
    const std::string target = IdOf("TARGET", "PAYROLL.pli");
    EXPECT_EQ(Attribute(target, "Components"), "Output/Targets/PAYROLL.pli/bre.cmp");
    const std::string list = ReadFile(workspace / "Output/Targets/PAYROLL.pli/bre.cmp");
    EXPECT_NE(list.find("//SOURCE:VAZ,PAYROLL.pli"), std::string::npos) << list;
    EXPECT_NE(list.find("//SOURCE:PLIINCLUDE,"), std::string::npos) << list;
    const std::vector<ObjectRef> targets = Repository().RelatedBy(payroll, "Regenerates", true);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets.front().id, target);

    std::vector<std::string> ids{target};
    ASSERT_TRUE(RegistrationService().GroupUnregister(frontEnd, ids));
    // The whole folder has to go, including the component list and the include files, not just the
    // program's file.
    EXPECT_FALSE(fs::exists(workspace / "Output/Targets/PAYROLL.pli"));
}

}  // namespace
}  // namespace workbench_test
