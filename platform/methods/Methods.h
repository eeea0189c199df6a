#pragma once
// The methods registry: the actions the workbench offers on objects, shipped
// as data (data/methods.xml). An action has an id ("VerifyAll"), a caption,
// the entity types it applies to, and what runs it: a command of the
// analysis host, or a component by ProgID.
#include "methods/Export.h"

#include <map>
#include <string>
#include <vector>

struct METHODS_API MethodAction {
    std::string id, caption;
    std::string hostCommand;  // "verify": run by the executor through the analysis host
    std::string progId;       // else: the component that runs it
    std::vector<std::string> types;
    std::string param;        // PARAM: handed to the component (a tool control's mode)
    std::string opens;        // else: the action that opens each object (EditAll: EditSource)
    // TYPE PROGID of a host action: the component that verifies the objects
    // of that type in the workbench's process instead of the host.
    std::map<std::string, std::string> typeComponents;
    // TYPE OPENS of an opening action: the action that opens the objects of
    // that type in place of OPENS (a BMS map opens in the map view, not the editor).
    std::map<std::string, std::string> typeOpeners;

    bool AppliesTo(const std::string& type) const;
    // The component of a type; empty when the host runs it.
    std::string ComponentOf(const std::string& type) const;
    // The action that opens an object of the type; empty for an action that opens nothing.
    const std::string& OpenerOf(const std::string& type) const;
};

class METHODS_API MethodsRegistry {
public:
    // <METHODS><ACTION ID= CAPTION= HOST=|PROGID=|OPENS= [PARAM=]><TYPE NAME= [PROGID=|OPENS=]/>...</ACTION></METHODS>
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // The action of an id, letter case ignored.
    const MethodAction* Action(const std::string& id) const;
    const std::vector<MethodAction>& Actions() const { return actions_; }

private:
    bool Read(const void* document, std::string& error);
    bool CheckOpeners(const MethodAction& action, std::string& error) const;
    std::vector<MethodAction> actions_;
};
