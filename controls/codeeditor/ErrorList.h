#pragma once
// The error list under the edit pane: one item per line of the listed
// object's error file, through the user's severity filter, with the icon of
// the line's severity; choosing an item marks its line, in this editor or
// in the editor of the object the line names (an include member). It keeps
// itself up to date with the error file (the file watcher's "errfile:"
// events) and with the repository's changes.
#include "controls/codeeditor/EditorControl.h"
#include "controls/codeeditor/Export.h"
#include "workspace/FileWatcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class QTreeWidget;
class QTreeWidgetItem;

// The severity filter: Category word (letter case ignored) -> shown.
// A category the filter does not name is shown.
using SeverityFilter = std::map<QString, bool>;

class ZVCODEEDITOR_API ErrorList final : public QObject, public EditorErrors {
    Q_OBJECT
public:
    // The Tag of the notice line that says the filter held lines back.
    static constexpr const char* kNoticeTag = "ShowOptionsToEndUser";
    // The keys of the severity icons; any other severity shows "error".
    static constexpr const char* kIconKeys[] = {"attention", "note", "error", "warning"};

    explicit ErrorList(EditorControl& control);
    ~ErrorList() override;

    QWidget* View() override;
    void ShowErrors(const QString& objectId, bool& show, int selLine, bool stealth) override;
    int LoadErrorFile(const QString& objectId) override;
    void CheckErrorList2(const QString& objectId) override;
    void DisplayErrorIndex(int index) override;
    void LocateError(int index) override;
    void GoToNextError() override;
    void GoToPreviousError() override;
    bool HasItems() const override;
    void SelectFirst() override;

    // Makes every new editor use this list (done when the library loads).
    static void Install();

    // The filter every list uses from now on (the user options).
    static void SetSeverityFilter(SeverityFilter filter);

    // The tool window of an open editor of the object a line names (its
    // "Edit Source" window first, else its "View Source" one); with
    // `openIfClosed` an editor is opened when none is. Null when the line
    // names no object of the repository.
    ToolWindow* GetErrorSourceWindow(const QString& line, bool openIfClosed);

    // For tests: the items as "icon|first column|second column" lines.
    QStringList Describe() const;

private:
    QString ErrorFilePath(const QString& objectId) const;
    void AddErrorItem(const QString& line);
    void UpdateErrorNavigation();
    int ChosenIndex() const;
    void ClearErrorMark(int& line);
    void Refresh(const QString& id, const QString& changed);
    void ItemClicked(QTreeWidgetItem* item);
    void ItemChosen(bool activate);
    void ShowIn(ToolWindow* window, int index);
    void SelectIndex(int index);
    void WatchListedObject();
    void FocusAfterNavigation();
    bool OnKey(int key, Qt::KeyboardModifiers modifiers);
    void OnRepositoryEvent(const QString& objectId);

    EditorControl& control_;
    QPointer<QTreeWidget> list_;
    FileWatcher watcher_;
    QString watchedId_;
    int subscription_ = 0;
};
