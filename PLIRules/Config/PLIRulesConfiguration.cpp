/*
 * Creates the process's settings object when the library loads, registers it with the persistence
 * layer and the host configuration, and sets, resets and stores its values. The settings list in
 * the header is expanded here into the name table, the defaults and the stored fields, so a
 * setting added there needs no further code here. Names outside the list live in extra_, stored
 * last as a count and pairs.
 */
#include "PLIRules/Config/PLIRulesConfiguration.h"

#include <new>
#include <type_traits>

PLIRulesConfiguration* PLIRulesCfg = nullptr;
int PLIRulesConfiguration::SerialTag = 0;

namespace {

constexpr int kDllVersion = 20051018;
// A damaged count must not make the reader loop for long.
constexpr int kMaxStoredPairs = 1 << 20;

using Setting = ConfigParameter<PLIRulesConfiguration>;
#define PLIRULES_SETTING(type, key, def) Setting{#key, &PLIRulesConfiguration::key},
const Setting kSettings[] = {PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_SETTING)};
#undef PLIRULES_SETTING

// Registration and the process's object, when the library is loaded.
struct LoadTime {
    LoadTime() {
        PLIRulesConfiguration::SerialTag = RegisterPersistent(
            "PLIRules.dll", SerialInfo{"PLIRulesConfiguration", CreatePLIRulesConfiguration, 0, 0});
        // If the allocation fails the pointer stays null and nothing is registered; Serialize
        // therefore tests the live object before using it.
        PLIRulesCfg = new (std::nothrow) PLIRulesConfiguration();
        if (PLIRulesCfg) cfg->RegisterCfg(PLIRulesCfg);
    }
};
const LoadTime kLoadTime;

}  // namespace

PLIRulesConfiguration::PLIRulesConfiguration() { Init(); }

// Skips Init: strings stay empty and switches false until Serialize, which starts a restore with
// Reset.
PLIRulesConfiguration::PLIRulesConfiguration(ObjectStore&) {}

PLIRulesConfiguration::~PLIRulesConfiguration() = default;

PLIRulesConfiguration* PLIRulesConfiguration::GetConfigObject() { return PLIRulesCfg; }

void PLIRulesConfiguration::Init() {
    SetName("PLIRules");
    Reset();
}

void PLIRulesConfiguration::Reset() {
#define PLIRULES_RESET(type, key, def) key = def;
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_RESET)
#undef PLIRULES_RESET
    extra_.clear();
}

String PLIRulesConfiguration::Get(const String& name) const {
    const auto found = extra_.find(name);
    // A missing name and one stored with an empty value both give an empty String.
    return found == extra_.end() ? String() : found->second;
}

bool PLIRulesConfiguration::SetParameter(const String& line) {
    String name, value;
    SplitParameter(line, name, value);
    bool known = false;
    const bool taken = SetFromParameterTable(*this, kSettings, std::size(kSettings), name, value, known);
    // A known name with a refused value ends here: `ShortNames=maybe` returns false and does not
    // become a free-form pair.
    if (known) return taken;
    Set(name, value);
    return true;
}

void PLIRulesConfiguration::Serialize(ObjectStore& store) {
    if (store.IsRestoring()) Reset();
    Configuration::Serialize(store);
    const PLIRulesConfiguration* live = GetConfigObject();
    // Values are compared with the live object's, or with this object's own when it is the live
    // one or none exists.
    const PLIRulesConfiguration& reference = live && live != this ? *live : *this;
    auto text = [](const auto& v) -> String {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) return BoolText(v);
        else return v;
    };
    auto serialize = [&](auto& value, const auto& referenceValue, const char* key) {
        if (!SerializeParameter(store, value, referenceValue, 0) && live) WarnControlled(String(key), text(value));
    };
#define PLIRULES_SERIALIZE(type, key, def) serialize(key, reference.key, #key);
    PLIRULES_CONFIGURATION_SETTINGS(PLIRULES_SERIALIZE)
#undef PLIRULES_SERIALIZE
    int count = int(extra_.size());
    // Writes the count or, on a restore, replaces it with the stored one, hence the range check
    // below.
    store << count;
    if (!store.IsRestoring()) {
        for (auto& [name, value] : extra_) {
            // Map keys are const, so a copy is handed to the store.
            String key = name;
            store << key << const_cast<String&>(value);
        }
        return;
    }
    if (count < 0 || count > kMaxStoredPairs) throw StoreError("PLIRulesConfiguration: bad pair count");
    for (int i = 0; i < count; ++i) {
        String name, value;
        store << name << value;
        // A name stored twice keeps its last value.
        Set(std::move(name), std::move(value));
    }
}

Persistent* CreatePLIRulesConfiguration(ObjectStore& store) { return new PLIRulesConfiguration(store); }

extern "C" {
PLIRULES_API PLIRulesConfiguration** GetConfiguration();
PLIRULES_API int GetDllVersion();
PLIRulesConfiguration** GetConfiguration() { return &PLIRulesCfg; }
int GetDllVersion() { return kDllVersion; }
}
