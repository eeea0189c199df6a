/*
 * Keeps the process-wide table from ProgID to factory and performs calls whose member name arrives
 * as data. The table functions take one mutex, and Create releases it before the factory runs.
 * InvokeByName works in stages: it looks the member up in the component's meta-object, converts
 * the arguments to the parameter types, then invokes on the calling thread. A failed stage returns
 * false with a message in error and leaves the caller's result untouched.
 */
#include "components/Registry.h"

#include <QMetaMethod>
#include <QMetaObject>

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::Register(const QString& progId, Factory factory) {
    std::lock_guard lock(mutex_);
    // emplace leaves an existing entry alone and reports false in second, so a duplicate ProgID
    // keeps its first factory.
    return factories_.emplace(progId, std::move(factory)).second;
}

void ComponentRegistry::Unregister(const QString& progId) {
    std::lock_guard lock(mutex_);
    factories_.erase(progId);
}

bool ComponentRegistry::Has(const QString& progId) const {
    std::lock_guard lock(mutex_);
    return factories_.count(progId) != 0;
}

std::unique_ptr<QObject> ComponentRegistry::Create(const QString& progId) const {
    // The factory is copied out under the lock and run after it is released. Running it inside
    // would deadlock as soon as a component's constructor used the registry, since the mutex is
    // not recursive.
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto found = factories_.find(progId);
        if (found == factories_.end()) return nullptr;
        factory = found->second;
    }
    return factory();
}

namespace {

// The invokable member of that name whose parameters the arguments fit.
int FindInvokable(const QMetaObject* meta, const QString& member, const QVariantList& arguments) {
    // Only the name and the number of arguments are compared here; InvokeByName tests the types
    // afterwards. Indexes start with the base classes, so among members of equal name and count an
    // inherited one is found first.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public) continue;
        if (QString::fromLatin1(method.name()) != member || method.parameterCount() != arguments.size()) continue;
        return i;
    }
    return -1;
}

}  // namespace

bool InvokeByName(QObject* component, const QString& member, const QVariantList& arguments, QVariant* result,
                  QString& error) {
    if (!component) {
        error = QStringLiteral("no component");
        return false;
    }
    constexpr int kMaxArguments = 6;
    if (arguments.size() > kMaxArguments) {
        error = QStringLiteral("too many arguments for %1").arg(member);
        return false;
    }
    const QMetaObject* meta = component->metaObject();
    const int index = FindInvokable(meta, member, arguments);
    if (index < 0) {
        error = QStringLiteral("%1 has no callable member %2 taking %3 argument(s)")
                    .arg(QString::fromLatin1(meta->className()), member)
                    .arg(arguments.size());
        return false;
    }
    const QMetaMethod method = meta->method(index);
    QVariantList converted;
    QGenericArgument args[kMaxArguments];
    for (int i = 0; i < arguments.size(); ++i) {
        QVariant value = arguments[i];
        const QMetaType type = method.parameterMetaType(i);
        // A QVariant parameter takes the value as it is; other types must convert.
        if (type.id() != QMetaType::QVariant && !value.convert(type)) {
            error = QStringLiteral("argument %1 of %2 does not fit").arg(i + 1).arg(member);
            return false;
        }
        converted.push_back(std::move(value));
    }
    // A second loop, because the arguments hold raw pointers into converted: taken while the list
    // was still growing, they could dangle after a reallocation.
    for (int i = 0; i < converted.size(); ++i) {
        const QMetaType type = method.parameterMetaType(i);
        args[i] = type.id() == QMetaType::QVariant ? QGenericArgument("QVariant", &converted[i])
                                                   : QGenericArgument(type.name(), converted[i].constData());
    }
    QVariant returned;
    QGenericReturnArgument returnArgument;
    if (method.returnMetaType().isValid() && method.returnMetaType().id() != QMetaType::Void) {
        // Provides default-constructed storage of the return type for the call to write into. For
        // a void member returned stays an invalid QVariant.
        returned = QVariant(method.returnMetaType());
        returnArgument = QGenericReturnArgument(method.returnMetaType().name(), returned.data());
    }
    if (!method.invoke(component, Qt::DirectConnection, returnArgument, args[0], args[1], args[2], args[3], args[4],
                       args[5])) {
        error = QStringLiteral("the call of %1 failed").arg(member);
        return false;
    }
    if (result) *result = returned;
    return true;
}
