/*
 * Runs the method item a user has chosen. DispatchMethodItem branches on the kind of the item's
 * tag: registry actions and plain text are handed to the host, while a configured element is
 * resolved here into a component and a member to call. For an element the workspace object and the
 * tool are read from its XML first, then the component is called once for the workspace scope or
 * once for each selected object. No state is kept between calls; what is needed comes from the
 * item, the registry and the host.
 */
#include "frontend/desk/MethodDispatch.h"

#include "components/Registry.h"
#include "guikit/MethodsMenu.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"

namespace {
const QString kVerifyAll = QStringLiteral("VerifyAll");

// A missing node, a missing attribute and an XPath error all give an empty string, so callers test
// only for emptiness. A null `from` is allowed as well, which RunToolItem relies on when a type
// has no CASE.
QString Value(pugi::xml_node from, const char* xpath, const char* attribute = "VALUE") {
    try {
        pugi::xpath_node found = from.select_node(xpath);
        return QString::fromUtf8(found.node().attribute(attribute).value());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

// The tool of an element's ProgID, or of the element its MethodId names.
QString ToolOf(pugi::xml_node element) {
    QString tool = Value(element, "./TEXT[@NAME='ProgID']");
    if (!tool.isEmpty())
        return tool;
    const std::string methodId = Value(element, "./TEXT[@NAME='MethodId']").toStdString();
    if (methodId.empty())
        return {};
    pugi::xpath_variable_set variables;
    // The id is bound as a variable, so a quote inside it cannot break the expression.
    variables.set("id", methodId.c_str());
    try {
        // The search covers the whole document, since the named element may stand anywhere. It
        // goes one step only: a MethodId on the element found is not followed.
        pugi::xpath_query query("//*[@ID=$id]/TEXT[@NAME='ProgID']", &variables);
        return QString::fromUtf8(element.root().select_node(query).node().attribute("VALUE").value());
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

// Creates the component and calls the member; failures are ignored, so one
// failing object does not stop the others.
void CallTool(const QString& toolValue, QObject* workspace, const QString& elementId, const QString& argument) {
    // The component lives for this one call and is destroyed on return, so each selected object
    // gets a fresh one.
    auto [progId, method] = SplitToolValue(toolValue, QStringLiteral("Run"));
    std::unique_ptr<QObject> tool = ComponentRegistry::Instance().Create(progId);
    if (!tool)
        return;
    QString error;
    InvokeByName(tool.get(), method, {QVariant::fromValue(workspace), elementId, argument}, nullptr, error);
}

// Gives the object a tool receives as its workspace. When the item names no provider, or the
// provider cannot be created, fails or returns no object, that is the front-end object. `provider`
// hands the created component to the caller, who must keep it while the workspace is in use, as
// the workspace may belong to it.
QObject* WorkspaceObject(pugi::xml_node element, MethodDispatchHost& host,
                         std::unique_ptr<QObject>& provider) {
    QString value = Value(element, "./TEXT[@NAME='WS']");
    if (value.isEmpty())
        return host.FrontEndObject();
    auto [progId, method] = SplitToolValue(value, QStringLiteral("GetWS"));
    provider = ComponentRegistry::Instance().Create(progId);
    QVariant result;
    QString error;
    if (!provider || !InvokeByName(provider.get(), method, {QVariant::fromValue(host.FrontEndObject())}, &result, error))
        return host.FrontEndObject();
    QObject* workspace = result.value<QObject*>();
    return workspace ? workspace : host.FrontEndObject();
}

// The first CASE of the entity type under the item's ObjectTypes lists, in
// document order: a later CASE of the same type does not override it.
pugi::xml_node ObjectTypeCase(pugi::xml_node element, const std::string& type) {
    for (const pugi::xpath_node& list : element.select_nodes(".//LIST[@NAME='ObjectTypes']"))
        for (pugi::xml_node c : list.node().children("CASE"))
            if (type == c.attribute("NAME").value())
                return c;
    return {};
}

void RunToolItem(const MethodItem& item, MethodDispatchHost& host) {
    pugi::xml_node element = item.element;
    // Declared at this level so that the provider outlives all the tool calls below.
    std::unique_ptr<QObject> provider;
    QObject* workspace = WorkspaceObject(element, host, provider);
    const QString tool = ToolOf(element);
    // An item without a tool of its own stops here, even if its type cases name tools.
    if (tool.isEmpty()) {
        host.ShowError(QStringLiteral("Method '%1' is not defined").arg(QString(item.caption).remove(QLatin1Char('&'))));
        return;
    }
    const QString elementId = QString::fromUtf8(element.attribute("ID").value());
    // Any Type other than "Object", a missing one included, means one call with the workspace
    // scope and no look at the selection.
    if (Value(element, "./LIST[@NAME='Type']").compare(QLatin1String("Object"), Qt::CaseInsensitive) != 0) {
        CallTool(tool, workspace, elementId, host.WorkspaceScope());
        return;
    }
    for (const QString& id : host.SelectedObjects()) {
        const std::string type = ObjectModel::TypeOfId(id.toStdString());
        const pugi::xml_node typeCase = ObjectTypeCase(element, type);
        // Only an explicit "false" excludes a type. With no CASE for the type the attribute reads
        // as empty, and the object is run with the item's own tool.
        if (QString::fromUtf8(typeCase.attribute("CHECKED").value()).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            continue;
        QString typeTool = Value(typeCase, "./TEXT[@NAME='ProgID']");
        CallTool(typeTool.isEmpty() ? tool : typeTool, workspace, elementId, id);
    }
}

// `action` carries the registry's spelling of the id the item named.
void RunActionId(const MethodAction& action, MethodDispatchHost& host) {
    const QString id = QString::fromStdString(action.id);
    // Verification gets the selection from here; any other action gets just its id.
    if (id.compare(kVerifyAll, Qt::CaseInsensitive) == 0)
        host.VerifyObjects(host.SelectedObjects());
    else
        host.RunAction(id);
}
}  // namespace

// "Lib.Tool/Check/x" gives "Lib.Tool" and "Check"; further parts are dropped. Both "Lib.Tool" and
// "Lib.Tool/" give the default method, because value() returns an empty string past the end of the
// list.
std::pair<QString, QString> SplitToolValue(const QString& value, const QString& defaultMethod) {
    const QStringList parts = value.split(QLatin1Char('/'));
    QString method = parts.value(1);
    return {parts.value(0), method.isEmpty() ? defaultMethod : method};
}

void DispatchMethodItem(const MethodItem& item, const MethodsRegistry& methods, MethodDispatchHost& host) {
    switch (item.tagKind) {
    case MethodItem::TagKind::Text:
        // The registry is asked first, so a text that happens to be an action id runs the action
        // and is not opened.
        if (const MethodAction* action = methods.Action(item.text.toStdString()))
            RunActionId(*action, host);
        else
            host.OpenText(item.text);
        break;
    case MethodItem::TagKind::Action:
        // The action is dereferenced unchecked: an item tagged Action must carry one.
        RunActionId(*item.action, host);
        break;
    case MethodItem::TagKind::Element:
        RunToolItem(item, host);
        break;
    }
}
