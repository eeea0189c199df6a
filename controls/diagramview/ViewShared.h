#pragma once
// What every diagram view of the process shares: the string table, the
// number of views started and running, the scope document of the workspace
// (reloaded whenever a view refreshes its scope list), the entity pictures,
// and the one expansion that may run at a time with its progress and cancel.
#include "controls/diagramview/Export.h"
#include "controls/diagramview/core/Batch.h"
#include "controls/diagramview/core/Expansion.h"
#include "controls/diagramview/core/Scopes.h"

#include <QHash>
#include <QIcon>
#include <QString>

#include <memory>

class FrontEnd;
class ToolWindowHost;

namespace diagramview {

// Text `id` of the view's string table, %1 filled with `value` when given.
ZVDIAGRAMVIEW_API QString ViewText(int id, const QString& value = {});
// The batch and file texts from the string table.
diagram::BatchTexts BatchTexts();
// The extension (without its dot) of entry `index` (from 1) of DiagramFileFilter().
QString FilterExtension(int index);

class ZVDIAGRAMVIEW_API ViewShared {
public:
    static ViewShared& Instance();

    void ViewStarted(FrontEnd& frontEnd);
    void ViewEnded();
    int NextDiagramNumber() { return ++diagramCounter_; }
    int LiveViews() const { return liveViews_; }

    // Loads the workspace's scope document (the shipped defaults when it
    // has none); a document that is refused is logged and leaves no scopes.
    void ReloadScopes(FrontEnd& frontEnd);
    const diagram::ScopeDocument& Scopes() const { return *scopes_; }

    QIcon EntityIcon(FrontEnd& frontEnd, const QString& entity);

    bool Expanding() const { return expanding_; }

private:
    friend class ExpansionScope;
    ViewShared();
    int liveViews_ = 0;
    int diagramCounter_ = 0;
    bool expanding_ = false;
    std::unique_ptr<diagram::ScopeDocument> scopes_;
    QHash<QString, QIcon> icons_;
};

// One expansion while it runs: the process's busy mark, the front end's
// cancel reset, the progress display and, in the host's status text, "Adding
// to diagram ..." while roots are expanded (neither when quiet), and the
// too-complex box (unless `showBoxes` is false, as in runs without a user).
class ZVDIAGRAMVIEW_API ExpansionScope {
public:
    ExpansionScope(FrontEnd& frontEnd, bool quiet, bool showBoxes, ToolWindowHost* host = nullptr);
    ~ExpansionScope();
    ExpansionScope(const ExpansionScope&) = delete;
    ExpansionScope& operator=(const ExpansionScope&) = delete;
    // A run over several objects shows one progress step an object.
    void ShowProgress(int steps);
    diagram::ExpansionObserver& Observer();

private:
    class Watch;
    std::unique_ptr<Watch> observer_;
};

// Every open diagram view refreshes its scope list.
void RefreshAllScopeLists(ToolWindowHost* host);

}  // namespace diagramview
