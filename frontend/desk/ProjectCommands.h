#pragma once
// The main window's projects: the project combo (every project and
// "(none)", the whole workspace), New, Select and Delete Project, including
// objects into a chosen project (copied or moved, optionally with their
// closure) and excluding them from the current one, the closure commands,
// and the browser commands Expand Subtree, Save Subtree and Select Search
// List. The window owns it and hands it the parts it works on.
#include "frontend/desk/Export.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>

class MainWindow;
class PaneFrame;
class QComboBox;
class QKeyEvent;
class QMenu;

class ZIVODESK_API ProjectCommands final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        PaneFrame& frame;
        QComboBox& combo;
        // Rebuilds the browsers for the current project or the whole workspace.
        std::function<void(bool wholeWorkspace)> resetBrowsers;
    };
    explicit ProjectCommands(Parts parts);

    // The handlers of the fixed items by item name, and the browser pop-up's
    // and Edit menu's items this class adds.
    void Install(std::map<QString, std::function<void()>>& handlers, QMenu& browserPopup);
    void UpdateCommandStates(bool open, bool busy);

    // Refills the combo from the repository and shows the current scope.
    void UpdateProjectList();
    // The whole workspace (true) or the current project as the scope.
    void SetWholeWorkspace(bool whole);

    // Expand Subtree of the tree's selected nodes; the nodes expanded.
    static constexpr int kExpandSubtreeLimit = 2000;
    int ExpandSubtree();

    // The object operations other windows call too.
    void CopyObjectsToProject(const QStringList& objectIds);
    void ExcludeObjectsFromProject(const QStringList& objectIds);

protected:
    // The combo's keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ComboKey(QKeyEvent& key);
    void ShowCurrentScope();
    void ProjectChosen();
    void MakeCurrent(const QString& projectName);
    void NewProject();
    void SelectProject();
    void DeleteCurrentProject();
    void IncludeSelection();
    void ExcludeSelection();
    void RunClosure(const QString& command);
    void SaveSubtree();
    void SelectSearchList();
    QStringList SelectionWithoutProject() const;
    QString Message(int icon, const QString& text, const QStringList& buttons, const QString& title = {});
    QString String(int id, const std::vector<std::string>& values = {}) const;
    void Refresh();

    Parts parts_;
    bool updating_ = false;
};
