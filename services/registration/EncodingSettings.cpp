/*
 * Builds the settings for preparing a source from the XML option documents of the workspace and
 * the global options. LoadEncodingSettings reads the registration flags first and the encoding
 * part second, then narrows DBCSHandling, which needs results of both. WorkspaceLocale runs the
 * encoding part alone and turns its exceptions into 0. Unusable options are thrown as
 * RegistrationError, with a text that is either written in place or taken from the string table by
 * RegistrationText.
 */
#include "services/registration/EncodingSettings.h"

#include "services/registration/Locales.h"
#include "workspace/FrontEnd.h"
#include "workspace/OptionQueries.h"

#include <charconv>

namespace {

// Message ids in registration.txt. The unsupported-locale text is filled with two values, the kind
// of page and the locale number.
constexpr int kTextIncorrectRegistrationPage = 507;
constexpr int kTextUnsupportedLocale = 508;

// Only the exact value "true" counts; a missing element, "True" or "1" gives false.
bool IsTrue(const pugi::xml_node& element) { return element && std::string(element.attribute("VALUE").value()) == "true"; }

// A missing element and an empty value both come back as "", so callers cannot tell them apart.
std::string ValueOf(const pugi::xml_node& element) { return element ? element.attribute("VALUE").value() : ""; }

// Without a registration page the defaults stay, DBCSHandling false among them; a page that lacks
// the type throws. Tab expansion and the wish to remove numbers are set for the whole page, the
// other two flags for the type.
void ReadRegistrationOptions(FrontEnd& frontEnd, OptionsDocument& workspace, const std::string& type,
                             EncodingSettings& settings) {
    const pugi::xml_node registration = workspace.Select(option_queries::kRegistrationPage);
    if (!registration) return;
    const pugi::xml_node entry = workspace.Select(option_queries::kRegistrationType, {{"type", type}}, registration);
    if (!entry)
        throw RegistrationError(RegistrationError::kIncorrectRegistrationPage,
                                RegistrationText(frontEnd, kTextIncorrectRegistrationPage));
    settings.ExpandTabs = IsTrue(workspace.Select(option_queries::kExpandTabs, {}, registration));
    settings.RemoveNumeration = IsTrue(workspace.Select(option_queries::kRemoveNumeration, {}, registration));
    settings.Numeration = IsTrue(workspace.Select(option_queries::kTypeNumeration, {}, entry));
    // Provisional: LoadEncodingSettings clears it again unless the source turns out to be
    // double-byte.
    settings.DBCSHandling = true;
    settings.RemoveLeadNumeration = IsTrue(workspace.Select(option_queries::kTypeRemoveLeadNumeration, {}, entry));
}

// The whole text has to be a decimal number. "1041 " fails because parsing stops before the blank,
// "0x411" because it stops at the x, and an empty or overflowing value fails too. The number may
// be one of the default-locale ids, which ResolveLocale replaces with a real one.
int32_t LocaleNumber(const pugi::xml_node& element, const char* what, const std::string& encoding) {
    const std::string text = ValueOf(element);
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw RegistrationError(RegistrationError::kBadEncodingOptions,
                                "The " + std::string(what) + " of the encoding '" + encoding + "' is not a locale number: '" +
                                    text + "'");
    return ResolveLocale(number);
}

// An unknown locale id and a converter that cannot be opened both end up as the same
// kUnsupportedLocale error.
std::shared_ptr<const AnsiCodePage> PageOf(FrontEnd& frontEnd, int32_t locale, const char* kind) {
    try {
        return AnsiCodePage::OfLocale(locale);
    } catch (const std::exception&) {
        throw RegistrationError(RegistrationError::kUnsupportedLocale,
                                RegistrationText(frontEnd, kTextUnsupportedLocale, {kind, std::to_string(locale)}));
    }
}

void ReadEncodingOptions(FrontEnd& frontEnd, OptionsDocument* workspace, OptionsDocument& global,
                         EncodingSettings& settings) {
    const pugi::xml_node legacy = workspace ? workspace->Select(option_queries::kLegacySourcesEncoding) : pugi::xml_node();
    settings.IsEBCDIC = ValueOf(legacy) == "EBCDIC";
    const std::string sosi = legacy ? ValueOf(workspace->Select(option_queries::kSOSI, {}, legacy)) : "";
    // A missing option reads as "", which is not "Retained", so shift bytes are restored by
    // default for sources that are not EBCDIC. "Removed" sets both this flag and SOSIRemoved for
    // them, but only SOSIRemoved for EBCDIC.
    settings.RestoreSOSI = sosi != "Retained" && !settings.IsEBCDIC;
    settings.SOSIRemoved = sosi == "Removed";

    // Resolved before the encoding is looked at, as it is the fallback below. An unsupported user
    // locale therefore throws even when the encoding names locales of its own.
    settings.UserLocale = UserDefaultLocale();
    settings.UserPage = PageOf(frontEnd, settings.UserLocale, "current");

    // A workspace made before the encoding options existed stores its
    // sources as they come.
    const std::string encoding = workspace ? ValueOf(workspace->Select(option_queries::kObjectComputerEncoding)) : "";
    pugi::xml_node list = global.Select(option_queries::kEncodingList);
    OptionsDocument* listDocument = &global;
    // The global list wins. listDocument moves along with the list, so that the later queries run
    // on the document the node belongs to.
    if (!list && workspace) {
        list = workspace->Select(option_queries::kEncodingList);
        listDocument = workspace;
    }
    if (!list || encoding.empty()) {
        // Source and registered locale are equal here, so ConvertsLocale is false, and
        // SourceIsDBCS keeps its default of false.
        settings.RegisteredLocale = settings.SourceLocale = settings.UserLocale;
        settings.RegisteredPage = settings.SourcePage = settings.UserPage;
        return;
    }
    const pugi::xml_node entry = listDocument->Select(option_queries::kEncodingEntry, {{"name", encoding}}, list);
    if (!entry)
        throw RegistrationError(RegistrationError::kBadEncodingOptions,
                                "The encoding '" + encoding + "' is not in the list of encodings");
    settings.EncodingTable = ValueOf(listDocument->Select(option_queries::kEncodingTable, {}, entry));
    // With a table named, SourceLocale stays 0 and SourcePage null, which turns ConvertsLocale
    // off. The registered locale is required in both cases.
    if (!settings.EncodingTable.empty()) {
        settings.SourceIsDBCS = IsTrue(listDocument->Select(option_queries::kEncodingDBCS, {}, entry));
    } else {
        settings.SourceLocale = LocaleNumber(listDocument->Select(option_queries::kSourceLocale, {}, entry),
                                             "source locale", encoding);
        settings.SourcePage = PageOf(frontEnd, settings.SourceLocale, "source");
        settings.SourceIsDBCS = settings.SourcePage->MaxCharSize() > 1;
    }
    settings.RegisteredLocale = LocaleNumber(listDocument->Select(option_queries::kRegisteredLocale, {}, entry),
                                             "registered locale", encoding);
    settings.RegisteredPage = PageOf(frontEnd, settings.RegisteredLocale, "registration");
}

}  // namespace

bool EncodingSettings::IsLeadByte(uint8_t byte) const {
    // The null test covers settings that have not been through ReadEncodingOptions, where no page
    // is set yet.
    return SourceIsDBCS && RegisteredPage && RegisteredPage->IsLeadByte(byte);
}

bool EncodingSettings::ChangeNeeded() const {
    // Sequence numbers count only if the type carries them and the page asks for removal. A source
    // locale of 1041 with a registered one of 1033 is enough by itself, through ConvertsLocale.
    return IsEBCDIC || ExpandTabs || (Numeration && RemoveNumeration) || (DBCSHandling && RestoreSOSI) ||
           ConvertsLocale() || RemoveLeadNumeration;
}

EncodingSettings LoadEncodingSettings(FrontEnd& frontEnd, const std::string& type) {
    EncodingSettings settings;
    OptionsDocument* workspace = frontEnd.WorkspaceOptions();
    if (workspace) ReadRegistrationOptions(frontEnd, *workspace, type, settings);
    // Also runs without a workspace; the encoding name is then empty and the user's locale serves
    // for everything.
    ReadEncodingOptions(frontEnd, workspace, frontEnd.GlobalOptions(), settings);
    settings.DBCSHandling = settings.DBCSHandling && settings.SourceIsDBCS;
    return settings;
}

// Gives 0 without a workspace and when the options cannot be resolved. Options that name no
// encoding give the user's locale, through the fallback in ReadEncodingOptions.
int32_t WorkspaceLocale(FrontEnd& frontEnd) {
    try {
        if (!frontEnd.WorkspaceOptions()) return 0;
        EncodingSettings settings;
        ReadEncodingOptions(frontEnd, frontEnd.WorkspaceOptions(), frontEnd.GlobalOptions(), settings);
        return settings.RegisteredLocale;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string RegistrationText(FrontEnd& frontEnd, int id, const std::vector<std::string>& values) {
    const ShippedTable table = ShippedStrings(frontEnd.GetZivoName(FrontEnd::kDataFolder), "registration.txt");
    // If the table did not load, its load error takes the place of the message, so the caller
    // still has a text to show.
    return table.loadError.empty() ? table.texts.Fill(id, values) : table.loadError;
}
