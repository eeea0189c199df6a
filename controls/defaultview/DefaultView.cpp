/*
 * Opens the source of the object a tool window was started for. InitControl loads the message
 * texts, then OpenSource goes from the object's id to its source attribute and on to a workspace
 * path, which goes to OpenDiagram or to the desktop. The first step that fails shows its message
 * and ends the chain.
 */
#include "controls/defaultview/DefaultView.h"

#include "components/Registry.h"
#include "dialogs/DialogService.h"
#include "guikit/DesktopOpener.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"
#include "workspace/Strings.h"

#include <QFileInfo>

namespace defaultview {

namespace {

const bool kRegistered = RegisterComponent<DefaultView>(DefaultView::kProgId);

constexpr const char* kDiagramSuffix = ".dgm.xml";

constexpr const char* kTexts = "defaultview.txt";

// Has to run before the first Text call: Text has no front end at hand and asks for the table by
// its file name alone.
void LoadTexts(FrontEnd& frontEnd) { ShippedStringTable(frontEnd, kTexts, "Default View"); }

void Tell(const QString& text) {
    DialogService::MessageBox(text, DialogService::ProductName(), {QStringLiteral("OK")}, DialogIcon::Warning);
}

}  // namespace

QString DefaultView::Text(int id, const QString& value) {
    return ::Text(ShippedStringTable(kTexts).Fill(id, {value.toStdString()}));
}

int DefaultView::InitControl(ToolWindow& process) {
    LoadTexts(process.refFrontEnd());
    const QString objectId = process.refObjectID();
    if (!objectId.isEmpty()) OpenSource(process, objectId);
    // Returned whether or not the source opened; the result of OpenSource is dropped because the
    // user has already been told of a failure.
    return -1;
}

bool DefaultView::OpenSource(ToolWindow& process, const QString& objectId) {
    FrontEnd& frontEnd = process.refFrontEnd();
    ObjectModel* repository = frontEnd.Repository();
    const std::string id = objectId.toStdString();
    const ModelEntityType* type = frontEnd.Model().Entity(ObjectModel::TypeOfId(id));
    if (!repository || !repository->Object(id)) return Tell(Text(502, objectId)), false;
    const std::string source =
        type && !type->sourceAttribute.empty() ? repository->Attribute(id, type->sourceAttribute).value_or("") : "";
    // A type unknown to the model, a type with no source attribute and an attribute without a
    // value all arrive here as an empty source and share this message.
    if (source.empty()) return Tell(Text(503, objectId)), false;
    const std::optional<std::string> path = frontEnd.WorkspacePath(source);
    if (!path) return Tell(Text(504, ::Text(source))), false;
    const QString file = ::Text(*path);
    if (file.endsWith(QLatin1String(kDiagramSuffix))) return OpenDiagram(process, file);
    switch (OpenOnDesktop(file)) {
    case DesktopOpenResult::Opened: return true;
    case DesktopOpenResult::Missing: return Tell(Text(505, file)), false;
    case DesktopOpenResult::NoProgram: return Tell(Text(501, file)), false;
    }
    return false;
}

bool DefaultView::OpenDiagram(ToolWindow& process, const QString& path) {
    if (!QFileInfo::exists(path)) return Tell(Text(505, path)), false;
    ToolWindow* window = process.Host().OpenToolWindow(QString::fromLatin1(kDiagramProgId), {}, {});
    QVariant loaded;
    QString error;
    // Both are needed: the call has to reach the control, and the control has to answer true for
    // the file.
    if (window && InvokeByName(window->ControlObject(), QStringLiteral("LoadDiagramFile"), {path}, &loaded, error) &&
        loaded.toBool())
        return true;
    // The window was opened before the file was loaded, so a failed load has to close it again or
    // it would stay without its diagram.
    if (window) window->Unload();
    Tell(Text(506, path));
    return false;
}

}  // namespace defaultview
