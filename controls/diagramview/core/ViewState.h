#pragma once
// The state a diagram view shares between its commands, without widgets:
// the current scope, the relation list the drawing was built with, the
// roots, the diagram's file name and whether it changed since it was saved;
// and the window caption made from them.
#include "controls/diagramview/core/Diagram.h"
#include "controls/diagramview/core/Export.h"
#include "controls/diagramview/core/Scopes.h"

#include <QString>

namespace diagram {

struct ViewTexts {
    QString noScope = QStringLiteral("(none)");                                // 141
    QString view = QStringLiteral("View");                                     // 564
    QString scopeChanged = QStringLiteral("%1 - Warning! Scope has been changed");  // 542
    QString diagram = QStringLiteral("Diagram");                               // 565
};

struct ZVDIAGRAMCORE_API DiagramViewState {
    QString currentScope;    // a caption, or the no-scope text
    QString scopeSignature;  // the relation list the drawing was built with
    KeyList rootKeys, rebuildKeys;
    QString diagramFile;     // "Diagram3" until saved or opened
    bool modified = false;
    bool projectRestriction = true;
    bool expandRight = true, expandLeft = false;

    // "Root": the selected keys become the roots and join the rebuild list.
    void MakeRoots(const QStringList& keys);
    // "Rebuild": the roots become every key that has been one.
    void Rebuild();
    // A start object, a dropped or pasted one: a root and a rebuild key.
    void AddStartKey(const QString& key);
    // Mirror Scope flips to the left, Expand Right back: one direction is on.
    void SetMirrored(bool mirrored);
};

// "View (FILE)", " - SCOPE" unless no scope, wrapped in the warning when the
// scope's relation list differs from the one the drawing was built with.
ZVDIAGRAMCORE_API QString ViewCaption(const DiagramViewState& state, const ScopeDocument& scopes,
                                      const ViewTexts& texts = {});

}  // namespace diagram
