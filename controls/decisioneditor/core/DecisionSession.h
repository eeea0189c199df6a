#pragma once
// The decision editor's state and its repository side, one per window:
// loading the decision rows, linking and unlinking targets (with the
// data-port direction rules and the change log), Delete All Resolutions,
// the in-process target clipboard, new targets, automatic resolution and
// orphan decisions, and the mirroring of repository change events into the
// rows. No widgets: the window shows the rows and asks the questions; the
// session does the work and tells what changed.
#include "controls/decisioneditor/core/ChangeLog.h"
#include "controls/decisioneditor/core/DecisionModel.h"
#include "controls/decisioneditor/core/DecisionQueries.h"
#include "controls/decisioneditor/core/DecisionRows.h"
#include "controls/decisioneditor/core/Export.h"

#include "repository/ObjectModel.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace decisions {

class History;

// What the session needs of the workbench around it.
struct SessionServices {
    // Removes an object with its files (the registration service's
    // Unregister); when not set the object is deleted from the repository.
    std::function<void(const std::string& objectId)> unregister;
    // Runs the host's decision resolution on programs and returns when it is
    // done; false with `error` when it could not run.
    std::function<bool(const std::vector<std::string>& programIds, std::string& error)> resolve;
    // Polled before each step of a long loop.
    std::function<bool()> cancelPressed;
};

// One failure of a command, for the activity log.
struct CommandFailure {
    std::string objectId, text;
};

struct DeleteAllResult {
    int count = 0;  // resolutions deleted
    int kind = 0;   // 0 done, 2 some failed, -3 cancelled
    std::vector<CommandFailure> failures;
};

enum class AutoResolveScope { Selected = 0, Unresolved = 1, All = 2 };

// The outcome of creating a new target; message ids of the editor's string
// table for the refusals.
struct NewTargetResult {
    enum Kind { Nothing, Created, Reused, TooLong, Exists, Refused } kind = Nothing;
    std::string objectId;  // Created, Reused
    std::string name;      // the name used (a data port's composed name)
    std::string error;     // Refused: the repository's description
};

class ZVDECISIONCORE_API DecisionSession : public QObject {
    Q_OBJECT
public:
    // `scope`: the current project's id (empty: the whole workspace).
    DecisionSession(ObjectModel& objects, std::string scope, SessionServices services = {},
                    QObject* parent = nullptr);
    ~DecisionSession() override;

    ObjectModel& Objects() { return objects_; }
    const std::string& Scope() const { return scope_; }
    void SetScope(std::string scope) { scope_ = std::move(scope); }

    // Module state shared with the window.
    bool ignoreEvents = false;
    std::string selectedDecisionType;  // empty: every type
    std::string currentTargetType;
    std::string linkRelationName;
    bool loadCancelled = false;

    DecisionRows& Decisions() { return rows_; }
    std::vector<TargetRow>& Targets() { return targets_; }
    ChangeLog& Changes() { return changes_; }
    const std::vector<DecisionType>& Types() const { return types_; }

    // Cached id sets (all objects of a type; those of the scope: in a
    // project its members and what its programs reach).
    const IdSet& CachedObjectsOfType(const std::string& type);
    const IdSet& CachedObjectsOfTypeScoped(const std::string& type);

    // Loading the decision list: every type, or `selectedDecisionType`
    // only (with SYSPROGRAM after PROGRAMENTRY). False when cancelled (the
    // rows loaded so far stay); `error` set when a query failed.
    bool DecisionsOfTypeExist(const std::string& type);
    bool LoadDecisions(std::string& error);
    // The target type of a row: the chosen type, else the type of its
    // target, else its decision's DecisionType.
    std::string TargetTypeOf(const DecisionRow& row) const;
    // Rebuilds the target rows for a decision row (checked: linked by the
    // type's relation); `restricted` lists the scope's objects only. False
    // with `error` when the type is not in the model.
    bool FillTargets(const DecisionRow& row, bool restricted, std::string& error);

    // Links (`checked`) or unlinks one target for one decision, recording
    // the change and running the direction rule for a data port; an
    // unlinked target that refers to nothing any more is deleted. Returns
    // whether a relation changed. RepositoryError when the repository
    // refuses (what was done before stays done and recorded).
    bool SetLink(const std::string& decisionId, const std::string& targetId, bool checked);
    // The decisions of the selected rows, each once, in list order.
    std::vector<std::string> SelectedDecisions() const;
    // Delete All Resolutions over the resolved rows (last to first), with
    // link events ignored; the caller reloads. The window asks first;
    // `ResolvedRowCount` gives it the number for the question.
    int ResolvedRowCount() const;
    DeleteAllResult DeleteAllResolutions();

    // The in-process target clipboard.
    void CopyTargets();  // the checked target rows
    const std::vector<std::string>& Clipboard() const { return clipboard_; }
    bool CanPaste(const std::string& decisionType) const;

    // Creates (or, for a data port, reuses) a target named `name` of
    // `currentTargetType` for the decision of `row`, recording the change,
    // and shows it checked and selected in the target rows (an existing row
    // of it is reused); the caller then links it (SetLink for each selected
    // decision).
    NewTargetResult AddNewEntity(const std::string& name, const DecisionRow& row);

    // The programs of the rows a scope takes, each once, in list order.
    std::vector<std::string> ProgramSelection(AutoResolveScope scope) const;
    // Runs the host's resolution on them (events of links ignored) and drops
    // the id caches; the caller reloads. False with `error` when the
    // resolution could not run.
    bool RunAutoResolve(AutoResolveScope scope, std::string& error);
    // DECISION objects no object refers to (the window asks first).
    std::vector<std::string> OrphanDecisions() const;
    int DeleteOrphanDecisions();

    // Undo all changes (target rows of removed objects go); the caller
    // reloads.
    void UndoAll();

    // Save: the redo entries go into the history; false with `error`.
    bool Save(History& history, std::string& error);

signals:
    // The decision rows changed through a repository event (another
    // connection's change reloads them, the selection kept).
    void decisionRowsChanged();
    // A target row was removed because its object was deleted.
    void targetRowsChanged();

private:
    bool Cancelled() const;
    bool LoadType(const DecisionType& type, std::string& error);
    // The producer of a decision is a member of the scope or was produced
    // by one (always true over the whole workspace).
    bool ProducerInScope(const std::string& id);
    const IdSet& ScopeReach();
    void DropScopeTargets();
    void AddRow(const repository_query::RecordSet& rows, std::size_t at);
    void AddTypeTargets(const std::string& type, bool restricted);
    void AddProgramPorts(const std::string& programId);
    void AddTargetRow(const ObjectRef& object);
    NamedRelation ResolutionTo(const ObjectRef& target) const;
    ObjectRef Existing(const std::string& id) const;
    std::string CaptionOf(const std::string& type) const;
    std::string NameOf(const std::string& id) const;
    void WidenPortDirection(const std::string& decisionId, const std::string& portId);
    void NarrowPortDirection(const std::string& portId);
    void SetDirection(const std::string& portId, const std::string& old, const std::string& direction);
    void DeleteResolution(const std::string& decisionId, const std::string& targetId);
    void FillPortNames(const ObjectRef& port, const std::string& decisionId);
    void RemoveTarget(const std::string& id);

    void OnEvent(const RepositoryEvent& event);
    void DropCaches(const std::string& id);
    void OnDeleted(const std::string& id);
    void OnModified(const std::string& id);
    bool IsResolution(const std::string& relation) const;
    void OnLinked(const std::string& from, const std::string& relation, const std::string& to);
    void OnUnlinked(const std::string& from, const std::string& relation, const std::string& to);
    bool NewRowOf(const std::string& decisionId, DecisionRow& row) const;
    void OnChangedElsewhere();

    ObjectModel& objects_;
    std::string scope_;
    SessionServices services_;
    int subscription_ = 0;
    std::vector<DecisionType> types_;
    DecisionRows rows_;
    std::vector<TargetRow> targets_;
    IdSetCache all_{false}, scoped_{true};
    IdSet members_;  // the scope's members at the last load
    std::map<std::string, bool> producerInScope_;
    std::map<std::string, IdSet> scopeTargets_;  // by type in upper case
    std::optional<IdSet> scopeReach_;
    ChangeLog changes_;
    std::vector<std::string> clipboard_;
};

}  // namespace decisions
