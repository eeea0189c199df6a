/*
 * Keeps the PL/I settings in one object and moves them between text lines, the object store and
 * memory. The setting list macro is expanded here three times, into the look-up table, the
 * defaults and the serialisation calls, so one list entry reaches all three. CreatePLICfg makes
 * the shared instance; SetParameter changes one setting of an object, and Serialize compares an
 * object's settings with those of the shared instance.
 */
#include "VAZ/Common/PLIConfiguration.h"

#include <new>
#include <string_view>
#include <type_traits>
#include <variant>

// Constant-initialised, so no static initialiser can later overwrite the pointer that the load
// step stores.
PLIConfiguration* PLICfg = nullptr;
// Zero means not yet registered; the registration loop fills in only tags that are still zero.
int PLIConfiguration::SerialTag = 0;

namespace {
constexpr int kDllVersion = 20051018;

// Numbers that size buffers or index columns. ParserLookup and Lookup divide
// ring positions, so they must be at least 1; columns fit the 14-bit column
// field of a FileCoordinate.
struct IntegerKey {
    const char* key;
    PLIConfiguration::Bounds bounds;
};
constexpr int kMaxColumn = 8191;
constexpr IntegerKey kIntegerKeys[] = {
    {"ParserLookup", {1, 1 << 20}}, {"Tabsize", {0, 256}},          {"Maxid", {1, 32767}},
    {"Lookup", {1, 65536}},         {"Linelength", {1, 65536}},     {"Leftinmargin", {1, kMaxColumn}},
    {"Rightinmargin", {1, kMaxColumn}}, {"Leftoutmargin", {1, kMaxColumn}},
    {"Rightoutmargin", {1, kMaxColumn}},
};

// An enum value outside the two known ones yields an empty text, so a warning about such a number
// shows no name.
const char* CharsetName(int value) {
    switch (value) {
        case PLIConfiguration::char60: return "char60";
        case PLIConfiguration::char48: return "char48";
        default: return "";
    }
}

// Compares with CharsetName, so reading and printing share one spelling. On failure result is
// untouched, which lets SetParameter pass the member itself.
bool ParseCharset(const String& text, PLIConfiguration::charsetEnum& result) {
    for (auto value : {PLIConfiguration::char60, PLIConfiguration::char48}) {
        if (text == CharsetName(value)) {
            result = value;
            return true;
        }
    }
    return false;
}
}  // namespace

const PLIConfiguration::Bounds* PLIConfiguration::IntegerBounds(const char* key) {
    for (const auto& entry : kIntegerKeys) {
        if (std::string_view(entry.key) == key) return &entry.bounds;
    }
    return nullptr;
}

// The variant alternative records the member's type, and SetParameter picks its parser from that.
struct PLIConfiguration::Setting {
    using Member = std::variant<String PLIConfiguration::*, bool PLIConfiguration::*,
                                int PLIConfiguration::*, charsetEnum PLIConfiguration::*>;
    const char* key;
    Member member;
};

const PLIConfiguration::Setting* PLIConfiguration::FindSetting(const String& key) {
#define VAZ_PLI_SETTING(type, key, def) {#key, &PLIConfiguration::key},
    static const Setting kSettings[] = {VAZ_PLI_CONFIGURATION_SETTINGS(VAZ_PLI_SETTING)};
#undef VAZ_PLI_SETTING
    for (const Setting& s : kSettings) {
        if (key == s.key) return &s;
    }
    return nullptr;
}

// During construction the virtual calls to Init and Reset stay in this class, even when a derived
// object is being built.
PLIConfiguration::PLIConfiguration() { Init(); }

// Skips Init: flags are false and numbers 0 until Serialize, when restoring, calls Reset.
PLIConfiguration::PLIConfiguration(ObjectStore&) {}

PLIConfiguration::~PLIConfiguration() = default;

PLIConfiguration* PLIConfiguration::GetConfigObject() { return PLICfg; }

void PLIConfiguration::Init() {
    SetName("VAZ");
    Reset();
}

void PLIConfiguration::Reset() {
#define VAZ_PLI_RESET(type, key, def) key = def;
    VAZ_PLI_CONFIGURATION_SETTINGS(VAZ_PLI_RESET)
#undef VAZ_PLI_RESET
}

bool PLIConfiguration::SetParameter(const String& line) {
    if (line.IndexOf(u'=') < 0) return false;  // no value given: not a setting
    String name;
    String value;
    SplitParameter(line, name, value);
    const Setting* setting = FindSetting(name);
    if (!setting) return false;

    return std::visit(
        [&](auto member) -> bool {
            using T = std::remove_reference_t<decltype(this->*member)>;
            T& target = this->*member;
            if constexpr (std::is_same_v<T, String>) {
                target = value;
                return true;
            } else if constexpr (std::is_same_v<T, bool>) {
                return ParseBool(value, target);
            } else if constexpr (std::is_same_v<T, int>) {
                bool ok = false;
                const int number = value.toInt(10, &ok);
                const Bounds* bounds = IntegerBounds(setting->key);
                // Tested before the assignment, so a rejected number leaves the old one:
                // "Tabsize=300" exceeds the maximum of 256 and returns false. A key without bounds
                // takes any whole number.
                if (!ok || (bounds && (number < bounds->min || number > bounds->max))) return false;
                target = number;
                return true;
            } else {
                return ParseCharset(value, target);
            }
        },
        setting->member);
}

void PLIConfiguration::Serialize(ObjectStore& store) {
    if (store.IsRestoring()) Reset();
    Configuration::Serialize(store);

    const PLIConfiguration* live = GetConfigObject();
    // Without a live singleton the object is compared with itself, and the test of live below
    // keeps warnings off.
    const PLIConfiguration& reference = live ? *live : *this;
    // The text of a value, as WarnControlled words it.
    auto text = [](const auto& v) -> String {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, String>) return v;
        else if constexpr (std::is_same_v<T, bool>) return BoolText(v);
        else if constexpr (std::is_same_v<T, int>) return Whole(v, 0);
        else return String(CharsetName(v));
    };
    auto serialize = [&](auto& value, const auto& referenceValue, const char* key) {
        bool same = true;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, charsetEnum>) {
            // The enum travels as an int through a local, then is cast back.
            int number = value;
            same = SerializeParameter(store, number, int(referenceValue), 0);
            value = charsetEnum(number);
        } else {
            same = SerializeParameter(store, value, referenceValue, 0);
        }
        if (live && !same) WarnControlled(String(key), text(value));
    };
// SerializeParameter gets no key, so a value is tied to its setting by its place in the list;
// reordering the list changes the stored sequence.
#define VAZ_PLI_SERIALIZE(type, key, def) serialize(key, reference.key, #key);
    VAZ_PLI_CONFIGURATION_SETTINGS(VAZ_PLI_SERIALIZE)
#undef VAZ_PLI_SERIALIZE
}

Persistent* CreatePLIConfiguration(ObjectStore& store) { return new PLIConfiguration(store); }

void CreatePLICfg() {
    if (PLICfg) return;
    // If allocation fails the pointer stays null and nothing is registered.
    PLICfg = new (std::nothrow) PLIConfiguration();
    if (!PLICfg) return;
    // The registry keeps the address of our pointer variable (read through
    // its own type) so that a replaced singleton is still found.
    cfg->RegisterCfg(PLICfg);
}

extern "C" {
// Usable before the load too, though the pointer it leads to is then still null.
PLIConfiguration** GetConfiguration() { return &PLICfg; }
int GetDllVersion() { return kDllVersion; }
}
