#pragma once
// The Java options watcher (component "JavaIntake.Daemon"): whenever the
// workspace options are saved it marks the Java class path as changed, so
// the next Java build run starts with a fresh data folder.
#include "components/Protocols.h"
#include "services/javaintake/Export.h"

#include <QObject>

#include <memory>

class FrontEnd;
class OptionsDocument;

class JAVAINTAKE_API JavaOptionsDaemon : public QObject, public WorkspaceWatcher {
    Q_OBJECT
public:
    // Watches the workspace options of `frontEnd` (replacing any watched before).
    void Start(FrontEnd& frontEnd) override;
    // Sets the flag in the document, making its element when the document
    // lacks it (a workspace from before Java sources).
    static void MarkClassPathChanged(OptionsDocument& options);

private:
    std::shared_ptr<void> watch_;
};
