// Plain entries the analysis host calls for its inspection commands.
#include "VAZ/Common/Export.h"
#include "VAZ/Nodes/Nodes.h"

#include <string>

// The node family, one line per class: index, class, base, declaring file.
extern "C" VAZ_API const char* NodeFamilyTable() {
    static const std::string text = NodeFamilyText();
    return text.c_str();
}
