/*
 * Runs a registry method over the editor's current text and loads the method's output back as an
 * unsaved change. Run asks the user, stamps the error file, and hands over to RunExpansion, which
 * writes the input file, starts the action and returns before it has ended. The rest happens in
 * callbacks: the output is loaded if it exists, both work files are removed, and Run's own
 * callback refreshes the error list and the command states. An editor closed meanwhile is noticed
 * through a QPointer.
 */
#include "controls/codeeditor/Expansion.h"

#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/EditorShared.h"
#include "controls/codeeditor/ZvtEdit2.h"
#include "methods/Executor.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "workspace/ErrorFile.h"
#include "workspace/FrontEnd.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// A null second type only fills the array, and ExpansionMethodOf skips it. The comparison is
// exact, so these names must stay upper-case to match what TypeOf returns.
const ExpansionMethod kMethods[] = {
    {{"COBOL", "COPYBOOK"}, "Expand.Copybook.Editor", 561},
    {{"MFS", nullptr}, "Expand.Mfs.Editor", 562},
    {{"VAZ", nullptr}, "Expand.Pli.Editor", 564},
};

QString TypeOf(const QString& objectId) {
    return QString::fromStdString(ObjectModel::TypeOfId(objectId.toStdString())).toUpper();
}

// A workspace path beside the object's source; empty when it has none.
QString BesideSource(const EditorControl& control, const QString& source, const char* suffix) {
    const auto path = control.frontEnd()->WorkspacePath((source + QLatin1String(suffix)).toStdString());
    return path ? QString::fromStdString(*path) : QString();
}

}  // namespace

const ExpansionMethod* ExpansionMethodOf(const QString& type) {
    for (const ExpansionMethod& method : kMethods)
        for (const char* methodType : method.types)
            if (methodType && type == QLatin1String(methodType)) return &method;
    return nullptr;
}

bool ExpansionAvailable(const FrontEnd* frontEnd, const QString& type) {
    const ExpansionMethod* method = ExpansionMethodOf(type);
    const MethodsRegistry* methods = frontEnd ? frontEnd->Methods() : nullptr;
    return method && methods && methods->Action(method->methodId);
}

// Gives the error file's modification time as text, or an empty string when there is no source or
// no error file. Run compares the value before and after, so a file that appears, vanishes or is
// rewritten counts as changed; milliseconds are kept so that a quick rewrite still shows.
QString Expansion::ErrorFileStamp() const {
    const QString source = control_.SourcePathOf(control_.zvtEditedObjectID());
    if (source.isEmpty()) return {};
    const QFileInfo errors(BesideSource(control_, source, kErrorFileSuffix));
    return errors.exists() ? errors.lastModified().toString(Qt::ISODateWithMs) : QString();
}

void Expansion::Run() {
    const QString edited = control_.zvtEditedObjectID();
    if (edited.isEmpty() || !ExpansionAvailable(control_.frontEnd(), TypeOf(edited))) return;
    const ExpansionMethod& method = *ExpansionMethodOf(TypeOf(edited));
    if (editor::MessageBox(editor::Text(538), {"&Yes", "&No"}, DialogIcon::Warning) != "&Yes") {
        control_.frontEnd()->Log().Add(method.methodId, -3, {}, editor::Text(method.declinedText).toStdString(), {});
        control_.SelectionChanged(-1, -1, -1, -1);
        return;
    }
    // Taken before the method starts, because afterwards the old time of the error file is gone.
    const QString before = ErrorFileStamp();
    QPointer<EditorControl> control(&control_);
    RunExpansion(QLatin1String(method.methodId), [this, control, edited, before] {
        if (!control) return;
        // The list is shown again only when the method rewrote the error file.
        control->ShowErrors(edited, ErrorFileStamp() != before, 1, false);
        control->SelectionChanged(-1, -1, -1, -1);
    });
}

void Expansion::RunExpansion(const QString& methodId, std::function<void()> done) {
    const QString edited = control_.zvtEditedObjectID();
    const QString source = control_.SourcePathOf(edited);
    const QString input = BesideSource(control_, source, MethodExecutor::kExpansionInput);
    const QString output = BesideSource(control_, source, MethodExecutor::kExpansionOutput);
    ToolWindow* window = control_.refProcess();
    // Every early exit calls done as well, so Run's refresh happens even when nothing was started.
    if (source.isEmpty() || input.isEmpty() || output.isEmpty() || !window) return done();
    if (control_.ZvtEdit().SaveFile(input, false) != 0) {
        editor::MessageBox(editor::Text(549), {"OK"}, DialogIcon::None);
        return done();
    }
    QFile::remove(output);  // a stale result of an earlier run is no result
    QPointer<EditorControl> control(&control_);
    const QString type = TypeOf(edited);
    // The input file goes first, whether or not the editor still exists. The success flag is
    // ignored: only an output file that is present and loads replaces the text, which is why an
    // old one had to be deleted beforehand.
    window->Host().ExecuteAction(methodId, {edited}, [control, input, output, type, done](bool) {
        QFile::remove(input);
        if (control && QFileInfo::exists(output) && control->ZvtEdit().LoadFile(output, type)) {
            control->ZvtEdit().SetModified(true);
            control->bKeepModified = true;
            control->UpdateCommandStates();
            control->ApplyColourOptions();  // the loaded text takes the user's colours and font again
            control->ResetSearch();
        }
        QFile::remove(output);
        done();
    });
}
