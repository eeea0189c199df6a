#pragma once
// The activity log pane: what the workbench did, grouped by activity (a
// registration, a verify) with one line per object, its state shown by an
// icon. Kept per workspace in a file of the workspace folder. A double click
// on a line of an object asks for that object's errors.
#include "guikit/Export.h"
#include "workspace/FrontEnd.h"

#include <QTreeWidget>

#include <functional>

class GUIKIT_API ActivityLogView : public QTreeWidget, public ActivityLog {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "ActivityLog.txt";
    explicit ActivityLogView(QWidget* parent = nullptr);

    // How an object id is shown (its name); the id itself by default.
    void SetObjectNamer(std::function<QString(const QString& objectId)> namer) { namer_ = std::move(namer); }

    // ActivityLog
    void Open(const std::string& title) override;
    void Add(const std::string& operation, int kind, const std::string& objectId, const std::string& text,
             const std::string& detail) override;
    void Close(int kind) override;

    // One line per entry: depth, kind, operation, object id, text, detail,
    // separated by tabs (tabs, line ends and "\" escaped). A malformed file
    // leaves the log empty and says why.
    bool Save(const QString& path, QString& error) const;
    bool Load(const QString& path, QString& error);
    // Each line as the user sees it ("  Verify  BANK01  verified"), for
    // transcripts.
    QStringList Lines() const;

signals:
    // ShowErrors: a double click on an object's line; `errorIndex` (from 1)
    // names one of its diagnostics when the line's detail is that number,
    // else it is 0.
    void showErrors(const QString& objectId, int errorIndex);

private:
    QTreeWidgetItem* NewItem(int kind, const QString& operation, const QString& objectId, const QString& text,
                             const QString& detail);
    QTreeWidgetItem* openGroup_ = nullptr;
    std::function<QString(const QString&)> namer_;
};
