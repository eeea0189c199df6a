#pragma once
// The file types the diagram view writes and the parts of a destination
// path ("BANK.dgm.xml" has the one extension "dgm.xml").
#include "controls/diagramview/Export.h"

#include <QString>


namespace diagramview {

// The diagram document's extension; a destination ending in it has it as
// one extension ("BANK.dgm.xml": base "BANK", extension "dgm.xml").
inline constexpr char kDiagramExtension[] = "dgm.xml";

struct Destination {
    QString folder;
    QString baseName;
    QString extension;  // without its dot; empty when the path has none
};
ZVDIAGRAMVIEW_API Destination SplitDestination(const QString& path);

// The file types the view writes, as a file-dialog filter ("text (*.ext)|...").
ZVDIAGRAMVIEW_API QString DiagramFileFilter();
// True when `extension` (without its dot) is one of them.
ZVDIAGRAMVIEW_API bool KnownExtension(const QString& extension);

}  // namespace diagramview
