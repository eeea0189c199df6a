/*
 * Keeps text values in one INI file, opening a QSettings on it for each call and holding no state
 * in between. Both ways of changing it end in a sync, so the change is written before the call
 * returns.
 */
#include "workspace/Settings.h"

#include <QSettings>

namespace {

QSettings Store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, UserSettings::kOrganisation, UserSettings::kProduct); }

// Sections may be nested with a backslash ("Browser\Tree View").
QString Group(const QString& section) { return QString(section).replace('\\', '/'); }

}  // namespace

QString UserSettings::Value(const QString& section, const QString& key, const QString& fallback) {
    QSettings store = Store();
    return store.value(Group(section) + '/' + key, fallback).toString();
}

void UserSettings::SetValue(const QString& section, const QString& key, const QString& value) {
    QSettings store = Store();
    // Section "Browser\Tree View" with key "Width" becomes the key "Browser/Tree View/Width".
    store.setValue(Group(section) + '/' + key, value);
    store.sync();
}

void UserSettings::RemoveSection(const QString& section) {
    QSettings store = Store();
    store.remove(Group(section));
    store.sync();
}

QString UserSettings::FilePath() { return Store().fileName(); }
