#pragma once
// What a method item runs when it is chosen, by the kind of its tag: an
// action id of the methods registry ("VerifyAll" verifies the selection,
// any other runs through the executor), other text (handed on as it is), an
// action of the registry, or a configured tool item of the options, whose
// component is created by ProgID and called by member name.
#include "frontend/desk/Export.h"

#include <QStringList>

struct MethodItem;
class MethodsRegistry;
class QObject;

class ZIVODESK_API MethodDispatchHost {
public:
    virtual ~MethodDispatchHost() = default;
    virtual QStringList SelectedObjects() = 0;
    virtual void VerifyObjects(const QStringList& objectIds) = 0;
    virtual void RunAction(const QString& actionId) = 0;
    // Text that names no action (a recent profile's quoted path, ...).
    virtual void OpenText(const QString& text) = 0;
    virtual void ShowError(const QString& text) = 0;
    // The open workspace's scope id ("" when none is open).
    virtual QString WorkspaceScope() = 0;
    // The front-end object handed to tools when no provider is named.
    virtual QObject* FrontEndObject() = 0;
};

ZIVODESK_API void DispatchMethodItem(const MethodItem& item, const MethodsRegistry& methods, MethodDispatchHost& host);

// "ProgID/Method/..." -> ProgID and Method (`defaultMethod` when absent).
ZIVODESK_API std::pair<QString, QString> SplitToolValue(const QString& value, const QString& defaultMethod);
