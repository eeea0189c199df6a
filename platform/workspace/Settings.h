#pragma once
// Per-user settings: text values by section and key in an INI file in the
// user's configuration folder (QSettings), under the product's name.
#include "workspace/Export.h"

#include <QString>

class WORKSPACE_API UserSettings {
public:
    static constexpr const char* kOrganisation = "Kelmora";
    static constexpr const char* kProduct = "Zivolt";

    static QString Value(const QString& section, const QString& key, const QString& fallback = {});
    static void SetValue(const QString& section, const QString& key, const QString& value);
    static void RemoveSection(const QString& section);
    // The settings file's path (for people and tests).
    static QString FilePath();
};
