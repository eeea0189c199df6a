#pragma once
// The settings of the PL/I language module. One live instance per process,
// PLICfg, created by the library's load routine and registered with the base
// library's configuration registry. Settings arrive through the defaults of
// Reset, name=value lines (SetParameter) and persistence (Serialize, which
// also warns about stored values that differ from the live singleton).
#include "VAZ/Common/Export.h"
#include "baselib/Configuration.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

// Every setting once, in declaration order (the order of SetParameter's
// look-up and of Serialize): X(type, key, default). The key is the member's
// name and the parameter name; accessors are Get<key>/Set<key>.
#define VAZ_PLI_CONFIGURATION_SETTINGS(X)                         \
    X(String, CMPFileName, "bre")                                 \
    X(bool, doXMLDump, false)                                     \
    X(bool, skipRoda, false)                                      \
    X(bool, NewRoda, true)                                        \
    X(bool, PreserveLegacyText, false)                            \
    X(bool, PreserveLegacyIncludes, false)                        \
    X(bool, PreserveLegacyStructure, false)                       \
    X(bool, PreserveLegacyMacro, false)                           \
    X(bool, GenHeader, true)                                      \
    X(String, UserSliceDescription, "")                           \
    X(int, ParserLookup, 65536)                                   \
    X(String, Newline, "0x0D,0x0A")                               \
    X(int, Tabsize, 8)                                            \
    X(int, Maxid, 31)                                             \
    X(int, Lookup, 32)                                            \
    X(int, Linelength, 512)                                       \
    X(String, LowerNames, "#@$")                                  \
    X(String, UpperNames, "#@$")                                  \
    X(String, Not, "^")                                           \
    X(String, Or, "|")                                            \
    X(String, Currency, "$")                                      \
    X(String, PP, "MACRO SQL CICS")                               \
    X(String, SourceDirectories, ".")                             \
    X(String, IncludeDirectories, "VAZ")                          \
    X(String, IncludeExtensions, ".pli")                          \
    X(String, DefaultIncludeExtension, ".pli")                    \
    X(String, DefaultSourceExtension, ".pli")                     \
    X(String, PreludeFilename, "")                                \
    X(charsetEnum, charset, char60)                               \
    X(String, Leftgraphic, "")                                    \
    X(String, Rightgraphic, "")                                   \
    X(String, Quotagraphic, "")                                   \
    X(String, Ggraphic, "")                                       \
    X(String, Filename, "")                                       \
    X(int, Leftinmargin, 2)                                       \
    X(int, Rightinmargin, 72)                                     \
    X(int, Leftoutmargin, 2)                                      \
    X(int, Rightoutmargin, 72)                                    \
    X(bool, Forwards, true)                                       \
    X(bool, Execs, true)                                          \
    X(bool, doCrossweb, true)                                     \
    X(bool, CICSCanFail, false)                                   \
    X(String, Dialect, "IBM_VISUAL_AGE_20")                       \
    X(bool, RelaxedParsing, false)                                \
    X(bool, BoolOpAutodetect, true)                               \
    X(bool, StoreMacroTree, true)                                 \
    X(bool, ParamAliasing, true)                                  \
    X(bool, DumpGenerationInfo, false)                            \
    X(bool, DumpMacroTree, false)

class VAZ_API PLIConfiguration : public Configuration {
public:
    enum charsetEnum : int { char60 = 0, char48 = 1 };

    static int SerialTag;  // set when the class is registered at load

    // Name "VAZ" and every default.
    PLIConfiguration();
    // Restoring constructor: empty until Serialize fills it.
    explicit PLIConfiguration(ObjectStore&);
    PLIConfiguration(const PLIConfiguration&) = default;
    PLIConfiguration& operator=(const PLIConfiguration&) = default;
    ~PLIConfiguration() override;

    // The live singleton (null before the load routine made it).
    static PLIConfiguration* GetConfigObject();

    int GetSerialTag() const override { return SerialTag; }
    void Serialize(ObjectStore& store) override;
    // "name = value": keys match exactly (case matters). A value that cannot
    // be read for its key (a boolean other than YES/TRUE/NO/FALSE in any case,
    // a number that is not a whole decimal number or lies outside the key's
    // bounds, a charset other than "char60"/"char48") is rejected: false, and
    // nothing is stored.
    bool SetParameter(const String& line) override;
    void Init() override;
    void Reset() override;

    // Bounds of the numeric settings (inclusive); a value outside is rejected.
    struct Bounds {
        int min;
        int max;
    };
    // The bounds of an integer key, or null for a key that is not an integer.
    static const Bounds* IntegerBounds(const char* key);

#define VAZ_PLI_ACCESSORS(type, key, def)                                         \
    type Get##key() const { return key; }                                        \
    void Set##key(const type& value) { key = value; }
    VAZ_PLI_CONFIGURATION_SETTINGS(VAZ_PLI_ACCESSORS)
#undef VAZ_PLI_ACCESSORS

    // Cheap read access to the text settings that are read per token.
    const String& OrText() const { return Or; }
    const String& NotText() const { return Not; }
    const String& DialectText() const { return Dialect; }

private:
    struct Setting;
    static const Setting* FindSetting(const String& key);

#define VAZ_PLI_MEMBER(type, key, def) type key{};
    VAZ_PLI_CONFIGURATION_SETTINGS(VAZ_PLI_MEMBER)
#undef VAZ_PLI_MEMBER
};

// The singleton; null until the load routine has created it.
extern VAZ_API PLIConfiguration* PLICfg;

VAZ_API Persistent* CreatePLIConfiguration(ObjectStore& store);

// The load steps that concern the settings: makes PLICfg (defaults) and
// registers it with `cfg`. Called once by the library's load routine.
VAZ_API void CreatePLICfg();

// The host's module protocol (bound by name).
extern "C" {
// The address of PLICfg, so a host that binds it by name reaches the singleton.
VAZ_API PLIConfiguration** GetConfiguration();
VAZ_API int GetDllVersion();
}
