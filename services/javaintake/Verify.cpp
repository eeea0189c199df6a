/*
 * Verifies Java sources with one ant run for a whole selection, then reads each source's results
 * from the files that run left. Verify clears the front end's tool data and sets the selection;
 * the first VerifySource call finds the tool data clear, takes the batch and runs it, and the
 * later calls go straight to the result files. Metrics and parse tree then pass to the registered
 * JavaResultImport, which stores them. Every outcome comes back as a string, either a fixed code
 * or a message, which Verify turns into a log line.
 */
#include "services/javaintake/Verify.h"

#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "services/javaintake/BuildFile.h"
#include "services/javaintake/ErrorsFile.h"
#include "services/javaintake/JavaRun.h"
#include "services/javaintake/Texts.h"
#include "workspace/ErrorFile.h"
#include "workspace/FrontEnd.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace java_verify;

namespace {

// Initialising this constant registers the component when the library is loaded; nothing needs to
// read the value.
const bool registered = RegisterComponent<JavaVerify>(QStringLiteral("JavaIntake.Verify"));

// Not owned here: whoever sets it must keep the object alive until it is replaced or set to null.
JavaResultImport* resultImport = nullptr;

constexpr const char* kJavaFile = "JAVAFILE";
constexpr const char* kJavaOptions = "//LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']";
constexpr const char* kRuntimeFolder = "//CASE[@NAME='Environment']/FILE";
// Must equal the working folder JavaRun.cpp gives the run, because the class-path reset deletes it
// by this name.
constexpr const char* kDataFolder = "workspace";
constexpr const char* kMetricsFile = "metrics.xml";

// A failure whose text is the verify's result as it stands.
struct VerifyFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A missing attribute and an empty one look the same to callers. Needs an open repository, which
// VerifySource checks before anything else.
std::string SourceAttribute(FrontEnd& frontEnd, const std::string& id, const char* name) {
    return frontEnd.Repository()->Attribute(id, name).value_or(std::string());
}

// The qualified name the run knows a source by: its Name, else its object name.
std::string QualifiedName(FrontEnd& frontEnd, const std::string& id) {
    std::string name = SourceAttribute(frontEnd, id, "Name");
    if (name.empty())
        if (auto object = frontEnd.Repository()->Object(id)) name = object->name;
    return name;
}

// The ".errors" file beside the source, only when it stays inside the workspace.
std::optional<std::string> ErrorsPath(FrontEnd& frontEnd, const std::string& id) {
    const std::string source = SourceAttribute(frontEnd, id, "Source");
    // Without this check the suffix alone would be taken for a path.
    if (source.empty()) return std::nullopt;
    return frontEnd.WorkspacePath(source + kErrorFileSuffix);
}

// Without user options the folder is empty, JavaProgram then returns nothing, and the verify ends
// in NoRuntime.
std::string RuntimeFolder(FrontEnd& frontEnd) {
    OptionsDocument* user = frontEnd.UserOptions();
    return user ? user->Value(kRuntimeFolder) : std::string();
}

fs::path Workspace(FrontEnd& frontEnd) { return frontEnd.GetZivoName(FrontEnd::kWorkspaceFolder); }
fs::path ResultFolder(FrontEnd& frontEnd) { return Workspace(frontEnd) / kJavaResultFolder; }

// Step 1: no runtime, no run. The box is shown once a batch; every source
// of the batch gets the settings line.
std::string NoRuntime(FrontEnd& frontEnd, const std::string& id) {
    // The tool data doubles as the "box already shown" mark, so a selection of ten sources shows
    // one box and writes up to ten settings lines.
    if (frontEnd.ToolData() != kJavaPassed) {
        frontEnd.SetToolData(kJavaPassed);
        DialogService::MessageBox(Q(JavaText(frontEnd, java_text::kNoRuntime)), Q(JavaText(frontEnd, java_text::kTitle)),
                                  {QStringLiteral("OK")}, DialogIcon::Warning);
    }
    if (auto path = ErrorsPath(frontEnd, id))
        WriteSettingsErrorsFile(QualifiedName(frontEnd, id), JavaText(frontEnd, java_text::kNoRuntime), *path);
    return kNoRuntime;
}

// Step 2: the Java sources of the selection, each made unverified. A first
// call outside any selection verifies its own source.
std::vector<std::string> TakeBatch(FrontEnd& frontEnd, const std::string& id) {
    std::vector<std::string> batch;
    // Objects of other types and ids no longer in the repository are dropped, since the run could
    // produce nothing for them.
    for (const std::string& selected : frontEnd.SelectedObjects())
        if (ObjectModel::TypeOfId(selected) == kJavaFile && frontEnd.Repository()->Object(selected)) batch.push_back(selected);
    // With A and B selected and C asked for, the batch becomes A, B, C; when C is already selected
    // it is not added twice.
    if (std::find(batch.begin(), batch.end(), id) == batch.end()) batch.push_back(id);
    for (const std::string& source : batch) {
        frontEnd.Repository()->Invalidate(source);
        // An unverified source shows no problems of an earlier run.
        if (auto errors = ErrorsPath(frontEnd, source)) {
            std::error_code ignored;
            fs::remove(*errors, ignored);
        }
    }
    // Set before the run starts, so a run that fails or is cancelled is not repeated for each
    // further source of the selection.
    frontEnd.SetToolData(kJavaPassed);
    return batch;
}

// Step 3: a changed class path starts the run afresh.
void ResetWhenClassPathChanged(FrontEnd& frontEnd, pugi::xml_node javaOptions) {
    // Without Java options the node is null; pugixml then gives an empty value, and the function
    // returns without deleting anything.
    pugi::xml_attribute changed = javaOptions.find_child_by_attribute("BOOL", "NAME", "CLASSPATH_CHANGED").attribute("VALUE");
    if (std::string(changed.value()) != "true") return;
    std::error_code ignored;
    fs::remove(Workspace(frontEnd) / kBuildFileName, ignored);
    fs::remove_all(Workspace(frontEnd) / kDataFolder, ignored);
    // The node is a handle into the workspace options, so this clears the flag in that document
    // and the next source does not reset again.
    changed.set_value("false");
}

// The class-path entries; one the user unchecked in the options is left out.
std::vector<std::string> ClassPathOption(pugi::xml_node javaOptions) {
    std::vector<std::string> entries;
    for (pugi::xml_node strings : javaOptions.children("STRINGS"))
        for (pugi::xml_node entry : strings.children("STRING"))
            if (std::string_view(entry.attribute("CHECKED").value()) != "false")
                entries.emplace_back(entry.attribute("VALUE").value());
    return entries;
}

// Steps 4 to 7: the build file, the run, its metrics file. Results of an
// earlier run are removed first, so a run that fails is never read as one
// that succeeded.
void RunBatch(FrontEnd& frontEnd, const std::vector<std::string>& batch, const std::string& runtime,
              const std::string& javaProgram, pugi::xml_node javaOptions) {
    // The braces follow the member order of BuildFileInput; the empty third member is the list of
    // names, filled on the next line.
    BuildFileInput input{runtime, Workspace(frontEnd).string(), {}, ClassPathOption(javaOptions)};
    for (const std::string& id : batch) input.fileNames.push_back(QualifiedName(frontEnd, id));
    std::string error;
    if (!WriteBuildFile((Workspace(frontEnd) / kBuildFileName).string(), input, error)) throw std::runtime_error(error);
    std::error_code ignored;
    // VerifySource takes the presence of this file as the sign that the run delivered, so a stale
    // copy must not survive.
    fs::remove(ResultFolder(frontEnd) / kMetricsFile, ignored);
    // A name containing a slash would point into another folder, so nothing is deleted for it;
    // VerifySource rejects such a name before reading its tree.
    for (const std::string& name : input.fileNames)
        if (name.find('/') == std::string::npos) {
            fs::remove(ResultFolder(frontEnd) / (name + ".xml"), ignored);
            fs::remove(Workspace(frontEnd) / kCrossReferenceFolder / (name + kCrossReferenceSuffix), ignored);
        }
    const JavaRunCommand command =
        MakeJavaRunCommand(Q(javaProgram), AntHome(), ParseTaskJar(), Q(Workspace(frontEnd).string()));
    // The log file lies in the result folder, which VerifySource has created by now.
    switch (RunJava(command, frontEnd)) {
    case JavaRunOutcome::NotStarted: throw VerifyFailure(JavaText(frontEnd, java_text::kProcessNotStarted));
    case JavaRunOutcome::Cancelled: throw VerifyFailure(kCancelled);
    // Ended only means the process is over; whether it succeeded shows when the metrics file is
    // looked for.
    case JavaRunOutcome::Ended: break;
    }
}

pugi::xml_document LoadResultFile(const fs::path& path) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) throw std::runtime_error("The result file " + path.string() + " cannot be read: " + parsed.description());
    return document;
}

// The name is bound as an XPath variable rather than pasted into the expression, so quotes in it
// cannot break the query. The variable set must outlive the evaluation, because the query only
// points to it. Gives a null node when nothing matches.
pugi::xml_node SelectWithName(pugi::xml_node from, const char* xpath, const std::string& name) {
    pugi::xpath_variable_set variables;
    variables.set("name", name.c_str());
    return from.select_node(pugi::xpath_query(xpath, &variables)).node();
}

JavaResultImport& ResultImport() {
    if (!resultImport) throw std::runtime_error("The Java model import is not available");
    return *resultImport;
}

// A failed source: status 2 through the import side, when it is there.
void StoreFailure(FrontEnd& frontEnd, const std::string& id) {
    if (!resultImport) return;
    std::string ignored;
    resultImport->StoreVerifyResults(frontEnd, id, {{}, {}, kStatusFailed}, ignored);
}

}  // namespace

// Passing null withdraws the import: failures are then no longer stored, and a source whose run
// succeeded ends with "The Java model import is not available".
void SetJavaResultImport(JavaResultImport* import) { resultImport = import; }
JavaResultImport* CurrentJavaResultImport() { return resultImport; }

// Runs the batch if none was taken since the tool data was last cleared, then handles this one
// source. The order of checks decides which message the user sees: runtime, run, metrics file,
// import, package, parse tree. Any std::exception thrown on the way marks the source as failed and
// becomes the returned text.
std::string JavaVerify::VerifySource(FrontEnd& frontEnd, const std::string& id) {
    if (!frontEnd.Repository()) return "No workspace is open";
    try {
        const std::string runtime = RuntimeFolder(frontEnd);
        const std::string javaProgram = JavaProgram(Q(runtime)).toStdString();
        if (javaProgram.empty()) {
            const std::string result = NoRuntime(frontEnd, id);
            StoreFailure(frontEnd, id);
            return result;
        }
        std::vector<std::string> batch;
        // Stays empty for the second and later sources of a selection, which is what keeps
        // RunBatch from starting again below.
        if (frontEnd.ToolData() != kJavaPassed) batch = TakeBatch(frontEnd, id);
        OptionsDocument* workspaceOptions = frontEnd.WorkspaceOptions();
        const pugi::xml_node javaOptions = workspaceOptions ? workspaceOptions->Select(kJavaOptions) : pugi::xml_node();
        ResetWhenClassPathChanged(frontEnd, javaOptions);
        // Must come before RunBatch, since RunJava creates the working folder but not this one.
        fs::create_directories(ResultFolder(frontEnd));
        if (!batch.empty()) RunBatch(frontEnd, batch, runtime, javaProgram, javaOptions);

        const std::string name = QualifiedName(frontEnd, id);
        if (!fs::exists(ResultFolder(frontEnd) / kMetricsFile)) throw VerifyFailure(JavaText(frontEnd, java_text::kNoResults));
        // The metrics and tree documents must both live until StoreVerifyResults returns, because
        // the nodes handed over are handles into them.
        const pugi::xml_document metrics = LoadResultFile(ResultFolder(frontEnd) / kMetricsFile);
        JavaResultImport& import = ResultImport();
        if (!import.PackageOfJavaFile(frontEnd, id)) throw VerifyFailure(kNoPackage);

        if (name.find('/') != std::string::npos) throw std::runtime_error("Bad source name " + name);
        const pugi::xml_document tree = LoadResultFile(ResultFolder(frontEnd) / (name + ".xml"));
        const pugi::xml_node unit = SelectWithName(tree, "unit[@name=$name]", name);
        if (!unit) throw std::runtime_error("The parse tree of " + name + " holds no unit of that name");
        const std::optional<std::string> errorsPath = ErrorsPath(frontEnd, id);
        if (!errorsPath) throw std::runtime_error("The source of " + name + " lies outside the workspace");
        // Problems found in the source are not a failure: the results are still stored, only with
        // another status and result code.
        const bool problems = WriteErrorsFile(unit, name, *errorsPath);
        std::string error;
        if (!import.StoreVerifyResults(frontEnd, id, {metrics.child("metric-result-set"), unit,
                                                      problems ? kStatusProblems : kStatusRead}, error))
            return error.empty() ? "The results of " + name + " cannot be stored" : error;  // marked failed there
        return problems ? kProblems : kVerified;
    } catch (const std::exception& failure) {
        // Storing the failure can itself throw, and that must not replace the original reason or
        // leave this function.
        try {
            StoreFailure(frontEnd, id);
        } catch (const std::exception&) {
            // the object itself is gone: the result still says why
        }
        return failure.what();
    }
}

// Returns true when no handled source failed; sources compiled with problems count as verified
// here. Ids of other types are skipped and do not affect the result.
bool JavaVerify::Verify(FrontEnd& frontEnd, const QStringList& objectIds) {
    std::vector<std::string> ids;
    for (const QString& id : objectIds) ids.push_back(id.toStdString());
    // Leftover tool data from an earlier verify would make the first source skip the run and read
    // old results.
    frontEnd.SetToolData({});
    // TakeBatch reads this selection, so it must be set before the first VerifySource call. For A,
    // B and C, the call for A runs ant for all three, and B and C only read their files.
    frontEnd.SetSelectedObjects(ids);
    bool allVerified = true;
    for (const std::string& id : ids) {
        if (ObjectModel::TypeOfId(id) != kJavaFile) continue;
        const std::string result = VerifySource(frontEnd, id);
        const bool failed = result != kVerified && result != kProblems;
        allVerified = allVerified && !failed;
        // A missing runtime's result is a code; its line says what to set.
        const std::string text = result == kVerified    ? std::string("Verified")
                                 : result == kProblems  ? std::string("Compiled with problems")
                                 : result == kNoRuntime ? JavaText(frontEnd, java_text::kNoRuntime)
                                                        : result;
        // The severity is 2 for a failure, 1 for a source with problems and 0 for a verified one.
        frontEnd.Log().Add("Verify", failed ? 2 : result == kProblems ? 1 : 0, id, text, {});
        if (frontEnd.CancelPressed()) break;
    }
    // Clears the shared state so that the next verify, or a VerifySource call made on its own,
    // takes a new batch.
    frontEnd.SetToolData({});
    frontEnd.SetSelectedObjects({});
    return allVerified;
}
