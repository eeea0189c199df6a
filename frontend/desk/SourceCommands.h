#pragma once
// The main window's commands that keep the workspace in step with its
// sources: File > Refresh Sources from Disk (copied again from where they
// were registered, after asking), Invalidate Selected Objects, Delete from
// Workspace (after confirming; editors of the objects are closed, unsaved
// ones asked about) and Export Sources from Workspace (into a chosen folder,
// asking before a file is overwritten). The window owns it.
#include "frontend/desk/Export.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

class MainWindow;
class QMenu;

class ZIVODESK_API SourceCommands final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& window;
        // Freezes (true) or releases the browsers around a bulk change.
        std::function<void(bool hold)> holdBrowsers;
        // True when the tree browser's current node is its root.
        std::function<bool()> rootIsCurrent;
    };
    explicit SourceCommands(Parts parts);

    // The handlers of the File menu's items, and the browser pop-up's items
    // for them.
    void Install(std::map<QString, std::function<void()>>& handlers, QMenu& browserPopup);

    // Deletes objects after the confirmation; FOLDER ids and the objects
    // whose unsaved sources the user keeps are removed from `objectIds`.
    void DeleteFromWorkspace(QStringList& objectIds);

private:
    void ReloadSources();
    unsigned RefreshFromOrigin(const std::string& id, int& copied);
    void InvalidateSelected();
    void DeleteSelected();
    void ExportSources();
    bool CloseWindowsOf(QStringList& objectIds, unsigned mask);
    QStringList SelectionWithoutProject() const;
    QString Ask(int icon, const QString& title, const QString& text, const QStringList& buttons);
    QString String(int id, const QStringList& values = {}) const;

    Parts parts_;
};
