#pragma once
// The workspace locale against the user's: the start-up's test that the
// user's and the system's default locales can show the same sources, and the
// warning, once per workspace locale, that a workspace's object system
// encoding does not match the user's locale.
#include "frontend/desk/Export.h"

#include <QString>

#include <cstdint>

class StringTable;

// What the workbench knows of a locale: its display name, whether it is
// double-byte (the flag) and its font character set.
struct LocaleDetails {
    QString name;
    bool flag = false;
    int charSet = 0;
};
ZIVODESK_API LocaleDetails DetailsOfLocale(int32_t locale);

// True when the two defaults can live together: equal character sets,
// neither flagged, or a user character set of 0.
ZIVODESK_API bool LocalesCompatible(const LocaleDetails& user, const LocaleDetails& system);

// The encoding check, remembering the workspace locale it last ran for.
class ZIVODESK_API EncodingCheck {
public:
    // The warning (text 664) when it is due for this workspace locale, else
    // empty; either way the locale is remembered.
    QString Check(int32_t workspaceLocale, const LocaleDetails& user, const StringTable& strings);
    // Opening a workspace always checks again; closing one remembers its
    // locale, so a new workspace of the same locale is not checked.
    void Forget() { checked_ = 0; }
    void Remember(int32_t workspaceLocale) { checked_ = workspaceLocale; }

private:
    int32_t checked_ = 0;
};
