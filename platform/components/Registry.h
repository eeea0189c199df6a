#pragma once
// The component registry: every component class registers a factory under
// its ProgID ("ZvCodeEditor.EditorControl", ...) in one process-wide
// registry, and "create by ProgID" looks it up there and nowhere else: no
// library is ever loaded because data names it. An unknown ProgID gives a
// null component, and each caller takes its own failure path.
#include "components/Export.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class COMPONENTS_API ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    static ComponentRegistry& Instance();

    // False when the ProgID is taken (the first registration stays).
    bool Register(const QString& progId, Factory factory);
    void Unregister(const QString& progId);
    bool Has(const QString& progId) const;
    // A new instance; null for an unknown ProgID or a factory that made none.
    std::unique_ptr<QObject> Create(const QString& progId) const;

private:
    mutable std::mutex mutex_;
    std::map<QString, Factory> factories_;
};

// Registers a component class at load time:
//   static const bool registered = RegisterComponent<MyControl>("My.Control");
template <class T>
bool RegisterComponent(const QString& progId) {
    return ComponentRegistry::Instance().Register(progId, [] { return std::unique_ptr<QObject>(new T); });
}

// A protocol interface of a component, or null when it does not implement it.
template <class Interface>
Interface* ProtocolOf(QObject* component) {
    return dynamic_cast<Interface*>(component);
}

// A call whose member name comes from data (option documents, the methods
// registry): only members marked Q_INVOKABLE are reachable, never slots,
// signals or properties. Arguments are converted to the member's parameter
// types; false with `error` set when the member is not allowed, the
// arguments do not fit or the call fails.
COMPONENTS_API bool InvokeByName(QObject* component, const QString& member, const QVariantList& arguments,
                                 QVariant* result, QString& error);
