/*
 * Looks up what is known of a locale and compares character sets, once for the start-up's two
 * defaults and once per workspace locale for the encoding warning.
 */
#include "frontend/desk/startup/WorkspaceLocale.h"

#include "services/registration/Locales.h"
#include "workspace/Strings.h"

namespace {
constexpr int kCyrillicCharSet = 204;  // its users read the other encodings' sources too
constexpr int kEncodingMismatch = 664;
}  // namespace

LocaleDetails DetailsOfLocale(int32_t locale) {
    const LocaleEntry* entry = FindLocale(locale);
    if (!entry) return {};
    return {QString::fromLatin1(entry->name), AnsiCodePage::OfLocale(entry->id)->MaxCharSize() > 1, entry->charSet};
}

bool LocalesCompatible(const LocaleDetails& user, const LocaleDetails& system) {
    return user.charSet == system.charSet || (!user.flag && !system.flag) || user.charSet == 0;
}

QString EncodingCheck::Check(int32_t workspaceLocale, const LocaleDetails& user, const StringTable& strings) {
    // Zero is also the forgotten state, so a workspace locale of 0 gets no check while nothing is
    // remembered.
    if (workspaceLocale == checked_) return {};
    checked_ = workspaceLocale;
    const LocaleDetails workspace = DetailsOfLocale(workspaceLocale);
    // An empty user name, as `DetailsOfLocale` returns for a locale it cannot find, leaves nothing
    // to compare.
    if (user.charSet == workspace.charSet || user.charSet == kCyrillicCharSet || user.name.isEmpty()) return {};
    return QString::fromStdString(
        strings.Fill(kEncodingMismatch, {workspace.name.toStdString(), user.name.toStdString()}));
}
