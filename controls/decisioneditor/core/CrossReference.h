#pragma once
// What the cross-reference export wrote into the workspace for a source:
// its elements (kind, text, position) by cross-reference id, read from the
// repository's cross-reference tables. The source pane positions at a
// decision's element; the new-target dialog offers the source's quoted
// constants.
#include "controls/decisioneditor/core/Export.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Repository;

namespace decisions {

struct XrefElement {
    unsigned id = 0;
    std::string kind, text;
    std::string file;  // the source file the element lies in ("" unknown)
    int line = -1, column = -1;
};

// The file an element lies in, relative to the workspace folder (a member
// of the program, or the program itself): `programFile` when the records do
// not name one. A name outside the folder is kept as it is, for the caller's
// confinement to refuse.
ZVDECISIONCORE_API std::string ElementFile(const XrefElement& element, const std::string& programFile,
                                           const std::string& workspaceFolder);

class ZVDECISIONCORE_API CrossReference {
public:
    // Reads the records verify wrote for one source: the owner they were
    // written under (the source object's id for a workspace verified from
    // the workbench, the source path for one verified from the command
    // line); empty when there are none.
    static CrossReference Read(const Repository& repository, const std::string& source);
    bool Empty() const { return elements_.empty(); }
    std::optional<XrefElement> Element(unsigned id) const;
    // The element a decision's "CWID" names (eight hexadecimal digits, the
    // one text form of the ids); nullopt when it is no id or not held.
    std::optional<XrefElement> ElementOf(const std::string& cwid) const;
    // The texts of the constant elements ("CONST"), each once, in order.
    std::vector<std::string> Constants() const;

private:
    std::map<unsigned, XrefElement> elements_;
    std::vector<unsigned> order_;
};

}  // namespace decisions
