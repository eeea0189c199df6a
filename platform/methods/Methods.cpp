/*
 * Reads the methods registry from XML and answers questions about its actions. Load and Parse
 * differ in where the text comes from; both hand the parsed document to Read, which replaces the
 * list of actions and then checks the references between them. XML that does not parse leaves the
 * former list in place, whereas a rule broken in Read leaves the actions read up to then.
 */
#include "methods/Methods.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

// Type names are compared exactly, unlike action ids.
bool MethodAction::AppliesTo(const std::string& type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::string MethodAction::ComponentOf(const std::string& type) const {
    auto found = typeComponents.find(type);
    return found == typeComponents.end() ? std::string() : found->second;
}

// The reference points into this action, so it holds no longer than the action does. A type
// without an entry of its own gets `opens`, even when the action does not list that type.
const std::string& MethodAction::OpenerOf(const std::string& type) const {
    auto found = typeOpeners.find(type);
    return found == typeOpeners.end() ? opens : found->second;
}

bool MethodsRegistry::Load(const std::string& path, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result) {
        error = "the methods registry " + path + " cannot be read: " + result.description();
        return false;
    }
    return Read(&document, error);
}

bool MethodsRegistry::Parse(const std::string& text, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_string(text.c_str());
    if (!result) {
        error = std::string("the methods registry is no XML: ") + result.description();
        return false;
    }
    return Read(&document, error);
}

// `data` must point to a pugi::xml_document; the untyped pointer keeps pugixml out of the header.
bool MethodsRegistry::Read(const void* data, std::string& error) {
    const auto& document = *static_cast<const pugi::xml_document*>(data);
    actions_.clear();
    for (pugi::xml_node node : document.child("METHODS").children("ACTION")) {
        // The values follow the order of MethodAction's fields, so moving a field there means
        // changing this line. A missing attribute reads as an empty string, which the checks below
        // take as not given.
        MethodAction action{node.attribute("ID").as_string(), node.attribute("CAPTION").as_string(),
                            node.attribute("HOST").as_string(), node.attribute("PROGID").as_string(), {},
                            node.attribute("PARAM").as_string(), node.attribute("OPENS").as_string(), {}, {}};
        // Counts the runners given: HOST together with OPENS makes 2 and is refused, as is an
        // action with none.
        const int runners = !action.hostCommand.empty() + !action.progId.empty() + !action.opens.empty();
        if (action.id.empty() || runners != 1) {
            error = "methods registry: an action needs an ID and one of HOST, PROGID or OPENS (" + action.id + ")";
            return false;
        }
        // The look-up ignores case, so "verifyall" after "VerifyAll" is a repeat.
        if (Action(action.id)) {
            error = "methods registry: the action " + action.id + " is given twice";
            return false;
        }
        for (pugi::xml_node type : node.children("TYPE")) {
            action.types.push_back(type.attribute("NAME").as_string());
            if (const char* component = type.attribute("PROGID").as_string(); *component)
                action.typeComponents[action.types.back()] = component;
            if (const char* opener = type.attribute("OPENS").as_string(); *opener)
                action.typeOpeners[action.types.back()] = opener;
        }
        if (action.opens.empty() && !action.typeOpeners.empty()) {
            error = "methods registry: " + action.id + " opens no object, so its types cannot name an opening action";
            return false;
        }
        actions_.push_back(std::move(action));
    }
    // Waits until the whole list is read, because an action may open one that stands later in the
    // document.
    for (const MethodAction& action : actions_)
        if (!action.opens.empty() && !CheckOpeners(action, error)) return false;
    // A document with another root element ends here too, since it yields no ACTION.
    if (actions_.empty()) {
        error = "methods registry: no action";
        return false;
    }
    return true;
}

// Every action an opening action hands objects to must run a component;
// one named for a type must also take that type.
bool MethodsRegistry::CheckOpeners(const MethodAction& action, std::string& error) const {
    // An action has exactly one runner, so one with a ProgID opens nothing itself. This rules out
    // chains of opening actions and an action that opens itself.
    const MethodAction* opened = Action(action.opens);
    if (!opened || opened->progId.empty()) {
        error = "methods registry: " + action.id + " opens " + action.opens + ", which names no component";
        return false;
    }
    for (const auto& [type, opener] : action.typeOpeners) {
        opened = Action(opener);
        if (!opened || opened->progId.empty() || !opened->AppliesTo(type)) {
            error = "methods registry: " + action.id + " opens " + type + " with " + opener +
                    ", which names no component for that type";
            return false;
        }
    }
    return true;
}

// Action ids are names a user or a description writes: letter case does not count.
const MethodAction* MethodsRegistry::Action(const std::string& id) const {
    // The sizes are compared first because std::equal takes no end for `id` and would read past a
    // shorter one.
    const auto sameLetters = [&](const std::string& other) {
        return other.size() == id.size() && std::equal(other.begin(), other.end(), id.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const MethodAction& action : actions_)
        if (sameLetters(action.id)) return &action;
    return nullptr;
}
