#include "controls/decisioneditor/DEEngine.h"

#include "components/Registry.h"
#include "controls/decisioneditor/DecisionWindow.h"
#include "dialogs/DialogService.h"
#include "guikit/TakeKeyboard.h"
#include "workspace/FrontEnd.h"

#include <string>

namespace decisioneditor {
namespace {
const bool kRegistered = RegisterComponent<DEEngine>(DEEngine::kProgId);
}  // namespace

int DEEngine::Run(FrontEnd& frontEnd, const QString& actionId, const QString& objectId) {
    // One editor per process: a second start brings the open one forward.
    if (DecisionWindow* open = DecisionWindow::Current()) {
        TakeKeyboard(*open);
        return 0;
    }
    if (!frontEnd.Repository()) return 0;
    auto* window = new DecisionWindow(frontEnd, actionId, DialogService::Owner());
    window->SetStartupInProgress(true);
    window->show();
    bool started = false;
    std::string failure;  // the description of the error that ended the start
    try {
        started = window->Init();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    window->SetStartupInProgress(false);
    if (!started) {
        // One entry for a failed start, whether Init said no (with its reason) or threw.
        if (failure.empty()) failure = window->StartFailure();
        frontEnd.Log().Add(actionId.toStdString(), window->LoadCancelled() ? -3 : 2, objectId.toStdString(), failure, {});
        window->CloseFromCode();
        return 0;
    }
    window->RestoreModifications();
    return 0;
}

bool DEEngine::Run(FrontEnd& frontEnd, const QStringList& objectIds) {
    return Run(frontEnd, QStringLiteral("ResolveDecisions"), objectIds.value(0)) == 0;
}

}  // namespace decisioneditor
