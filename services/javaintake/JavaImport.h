#pragma once
// The language component of Java sources ("JavaIntake.Import"): the hooks
// the workbench calls when a JAVAFILE is registered or invalidated, which
// keep the source in its package folder and its package object in step.
#include "services/javaintake/Export.h"

#include "components/Protocols.h"

#include <QObject>

namespace javaintake {

class JAVAINTAKE_API JavaImport : public QObject, public LanguageComponent {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "JavaIntake.Import";

    // Moves the new source into its package folder, names it after its
    // package and joins it to its package; false when that failed or the
    // user declined to reload an existing source.
    bool OnObjectRegister(FrontEnd& frontEnd, QString& objectId) override;
    // A Java source: its parse-tree file goes, its package clause is read
    // again (moving it when the package changed) and its package's metrics
    // are folded without it; a package left without sources goes. A
    // package: its metrics are folded again. Nothing while a Java verify
    // batch runs (tool data "JavaPassed").
    bool OnObjectInvalidate(FrontEnd& frontEnd, const QString& objectId) override;
    // A Java source about to be unregistered leaves its package (a package
    // left without sources goes with it) and its package's metrics.
    bool OnObjectDelete(FrontEnd& frontEnd, const QString& objectId) override;
};

}  // namespace javaintake
