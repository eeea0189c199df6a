/*
 * Registers the watcher component and, whenever the workspace options are saved, sets
 * CLASSPATH_CHANGED to "true" in the options document, adding the elements that lead to it when
 * they are missing.
 */
#include "services/javaintake/Daemon.h"

#include "components/Registry.h"
#include "workspace/FrontEnd.h"

namespace {

const bool registered = RegisterComponent<JavaOptionsDaemon>(QStringLiteral("JavaIntake.Daemon"));

// The child element NAME with the attribute NAME=value, made when missing.
pugi::xml_node Child(pugi::xml_node parent, const char* element, const char* name) {
    pugi::xml_node found = parent.find_child_by_attribute(element, "NAME", name);
    if (found) return found;
    found = parent.append_child(element);
    found.append_attribute("NAME") = name;
    return found;
}

}  // namespace

void JavaOptionsDaemon::Start(FrontEnd& frontEnd) {
    // Let go before the null check, so a front end without options leaves no earlier watch behind.
    watch_.reset();
    OptionsDocument* options = frontEnd.WorkspaceOptions();
    if (!options) return;
    watch_ = options->OnSaved([options] { MarkClassPathChanged(*options); });
}

void JavaOptionsDaemon::MarkClassPathChanged(OptionsDocument& options) {
    pugi::xml_node flag = options.Select("//LIST[@NAME='Source']/CASE[@NAME='JAVAFILE']/BOOL[@NAME='CLASSPATH_CHANGED']");
    if (!flag) {
        pugi::xml_node root = options.Document().document_element();
        if (!root) return;
        pugi::xml_node settings = root.first_element_by_path("CASE");
        // Built from the outside in: LIST "Source", CASE "JAVAFILE", then the BOOL. Levels that
        // exist are reused, so no second "Source" list appears beside the first.
        flag = Child(Child(Child(settings ? settings : root, "LIST", "Source"), "CASE", "JAVAFILE"), "BOOL",
                     "CLASSPATH_CHANGED");
    }
    pugi::xml_attribute value = flag.attribute("VALUE");
    if (!value) value = flag.append_attribute("VALUE");
    value.set_value("true");
}
