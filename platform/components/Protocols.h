#pragma once
// The fixed protocols between the workbench and its components, as C++
// interfaces. A component is a QObject registered under its ProgID that
// implements the protocols it answers; ProtocolOf<...>(component) finds one.
#include "components/Export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class FrontEnd;

// A tool control hosted in a tool window.
class COMPONENTS_API ToolControl {
public:
    virtual ~ToolControl() = default;
    // Loads what the window shows (object id, file, ...); false refuses.
    virtual bool InitControl(FrontEnd& frontEnd, const QString& argument) = 0;
    // Called once the window is placed, before it is shown.
    virtual void PrepareControl() = 0;
    // A command of the host (activate, save, close question, ...); the answer
    // depends on the command.
    virtual QVariant ExternalCommand(int command, const QVariant& argument) = 0;
};

// The loader of a tool window: makes the control a method names.
class COMPONENTS_API Loader {
public:
    virtual ~Loader() = default;
    virtual bool Load(FrontEnd& frontEnd, const QString& controlProgId, const QString& argument) = 0;
};

// An action of the methods registry run on a list of object ids.
class COMPONENTS_API Action {
public:
    virtual ~Action() = default;
    virtual bool Run(FrontEnd& frontEnd, const QStringList& objectIds) = 0;
};

// The hooks of an entity type's language component. The object may be
// replaced by the hook (the replacement is then the registered object).
class COMPONENTS_API LanguageComponent {
public:
    virtual ~LanguageComponent() = default;
    // True accepts the registration.
    virtual bool OnObjectRegister(FrontEnd& frontEnd, QString& objectId) = 0;
    virtual bool OnObjectDelete(FrontEnd& frontEnd, const QString& objectId) { return true; }
    virtual bool OnObjectInvalidate(FrontEnd& frontEnd, const QString& objectId) { return true; }
};

// Verifies objects (a language's analysis).
class COMPONENTS_API Verifier {
public:
    virtual ~Verifier() = default;
    virtual bool Verify(FrontEnd& frontEnd, const QStringList& objectIds) = 0;
};

// Unpacks an archive into a folder; the extracted files' paths come back.
class COMPONENTS_API Archive {
public:
    virtual ~Archive() = default;
    virtual bool Extract(const QString& archivePath, const QString& folder, QStringList& files, QString& error) = 0;
};

// A window that the Find dialog searches in.
class COMPONENTS_API FindHost {
public:
    virtual ~FindHost() = default;
    virtual bool FindNext(const QString& text, bool matchCase, bool wholeWord, bool forward) = 0;
    virtual int ReplaceAll(const QString& text, const QString& replacement, bool matchCase, bool wholeWord) = 0;
};

// A report over objects, written to a file.
class COMPONENTS_API Report {
public:
    virtual ~Report() = default;
    virtual bool Write(FrontEnd& frontEnd, const QStringList& objectIds, const QString& path, QString& error) = 0;
};
