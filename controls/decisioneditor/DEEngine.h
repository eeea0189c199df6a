#pragma once
// The decision editor's action (ProgID "ZvDecisionEditor.DEEngine"): Run
// opens the editor's main window over the current project (or the whole
// workspace) and returns 0 while the window stays open on its own. A start
// that fails (the history cannot be opened, the load is cancelled) is
// logged and the window closes.
#include "components/Protocols.h"
#include "controls/decisioneditor/Export.h"

#include <QObject>

namespace decisioneditor {

class DecisionWindow;

class ZVDECISIONEDITOR_API DEEngine : public QObject, public Action {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvDecisionEditor.DEEngine";

    int Run(FrontEnd& frontEnd, const QString& actionId, const QString& objectId);
    // Action: the first id (if any) is the object the action was asked for.
    bool Run(FrontEnd& frontEnd, const QStringList& objectIds) override;
};

}  // namespace decisioneditor
