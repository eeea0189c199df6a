#pragma once
// The export of an object's target files (ProgID "ZvTargetView.Export"):
// every entry of the object's component list is copied from the list's
// folder into a folder the user chooses, keeping the entries' relative
// names; with "Move files" the object is unregistered after a complete
// export (its list and files leave the workspace with it). The choice of
// folder and move lives in the workspace options ("Export") and the user's
// settings ("Export"/"Directory"). The objects of one run are one batch:
// "Apply to All" of the chooser and "Yes to All" of the overwrite question
// hold for the rest of the batch.
#include "components/Protocols.h"
#include "controls/targetview/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class FrontEnd;

namespace targetview {

// The results of one object, as its activity-log line reports them.
enum ExportResult { kExportDone = 0, kExportFailed = -1, kExportCancelled = -3 };

class ZVTARGETVIEW_API TargetExport : public QObject, public Action {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "ZvTargetView.Export";
    static constexpr const char* kActionId = "ExportTargetModel";

    // Exports each object in turn; true when every one was exported.
    bool Run(FrontEnd& frontEnd, const QStringList& objectIds) override;
    // Exports one object of the batch; the result also goes to the log.
    ExportResult RunOne(FrontEnd& frontEnd, const QString& objectId);

    // The shared choice of the batch: empty, "T" (overwrite all only), or
    // "T"/"F" overwrite all, "T"/"F" move, then the target folder.
    const QString& SharedChoice() const { return shared_; }
    // How many objects of the batch the chooser counts (the multi-object
    // chooser shows "Apply to All" above one).
    void SetBatchSize(int size) { batchSize_ = size; }

private:
    struct ExportRun;
    ExportResult ExportObject(ExportRun& run);
    bool ChooseTarget(ExportRun& run);
    bool EnsureTargetFolder(ExportRun& run);
    bool ExportEntry(ExportRun& run, const QString& source, const QString& relative);
    void CopyTargetFile(const QString& source, const QString& target);

    QString shared_;
    int batchSize_ = 1;
};

}  // namespace targetview
