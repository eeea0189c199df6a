/*
 * Turns name=value lines into typed settings and keeps the registry through which the process
 * finds its configurations by name. A line is split at its first '=', looked up in a table of
 * member pointers and parsed by the member's type; resetting and serializing walk that same table,
 * so a new parameter needs one entry there to take part in all three. The registry holds addresses
 * of pointer variables rather than objects, and reads them again at each lookup.
 */
#include "baselib/Configuration.h"

#include "baselib/ErrorTable.h"
#include "baselib/FileTable.h"

#include <algorithm>
#include <climits>
#include <fstream>


// ---------------------------------------------------------------- Configuration

Configuration::~Configuration() = default;

// The base class knows no parameters, so Load on a class without its own override rejects every
// line that is neither blank nor a comment.
bool Configuration::SetParameter(const String&) { return false; }

// Rejected lines do not stop the reading or change the result: true only means that the file could
// be opened. Lines apply in file order, so a repeated key ends with its last accepted value.
bool Configuration::Load(const std::string& path, std::vector<String>* rejected) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        String text = String(line).Strip();
        if (text.isEmpty() || text[0] == u'#') continue;
        if (!SetParameter(text) && rejected) rejected->push_back(text);
    }
    return true;
}

void Configuration::WarnControlled(const String& key, const String& value) {
    ErrorTable->Error(FileCoordinate(), msgControlledSetting, name_, key, value);
}

// Only the first '=' splits: "Key = a=b" gives "Key" and "a=b".
void Configuration::SplitParameter(const String& line, String& name, String& value) {
    int at = line.IndexOf(u'=');
    if (at < 0) {
        name = line.Strip();
        value = String();
        return;
    }
    name = line.Substr(0, at).Strip();
    value = line.Substr(at + 1).Strip();
}

// Blanks are not removed here, so callers pass a stripped value. For any other word, result keeps
// what it held.
bool Configuration::ParseBool(const String& value, bool& result) {
    String word = value;
    word.Upper();
    if (word == "YES" || word == "TRUE") {
        result = true;
        return true;
    }
    if (word == "NO" || word == "FALSE") {
        result = false;
        return true;
    }
    return false;
}

// For example, " -12ab" gives -12, while "+-5" gives 0 because only one sign is taken.
int Configuration::ParseIntPrefix(const String& value) {
    int i = 0;
    const int n = value.len();
    while (i < n && (value[i] == u' ' || value[i] == u'\t')) ++i;
    bool negative = false;
    if (i < n && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    long long magnitude = 0;
    for (; i < n && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        // The cap is 2147483648, one above INT_MAX, so that INT_MIN can still be reached after
        // negation. Capping at each digit also keeps a long digit string from overflowing the long
        // long.
        magnitude = std::min<long long>(magnitude * 10 + (value[i] - u'0'), 1LL + INT_MAX);
    }
    long long result = negative ? -magnitude : magnitude;
    return int(std::clamp<long long>(result, INT_MIN, INT_MAX));
}

bool Configuration::ParseInt(const String& value, int& result) {
    bool ok = false;
    const int number = value.toInt(10, &ok);
    if (ok) result = number;
    return ok;
}

void Configuration::Serialize(ObjectStore& store) {
    Persistent::Serialize(store);
    store << name_;
}

namespace {
// Storing always returns true; the comparison counts only after a restore, when value has just
// been overwritten.
template <class T>
bool SerializeValue(ObjectStore& store, T& value, const T& reference) {
    store << value;
    return !store.IsRestoring() || value == reference;
}
}  // namespace

bool Configuration::SerializeParameter(ObjectStore& store, int& value, const int& reference, int) {
    return SerializeValue(store, value, reference);
}
bool Configuration::SerializeParameter(ObjectStore& store, bool& value, const bool& reference, int) {
    return SerializeValue(store, value, reference);
}
bool Configuration::SerializeParameter(ObjectStore& store, String& value, const String& reference, int) {
    return SerializeValue(store, value, reference);
}



// ---------------------------------------------------------------- KernelConfiguration

const ConfigParameter<KernelConfiguration> KernelConfiguration::kParameters[] = {
    {"ProjectPath", &KernelConfiguration::ProjectPath},
    {"ProjectName", &KernelConfiguration::ProjectName},
    {"MessageFileName", &KernelConfiguration::MessageFileName},
    {"ErrorFileName", &KernelConfiguration::ErrorFileName},
    {"ERDFileName", &KernelConfiguration::ERDFileName},
    {"LegacyFileName", &KernelConfiguration::LegacyFileName},
    {"SourceEntityName", &KernelConfiguration::SourceEntityName},
    {"SourceEntityId", &KernelConfiguration::SourceEntityId},
    {"ProgramName", &KernelConfiguration::ProgramName},
    {"ErdDetail", &KernelConfiguration::ErdDetail},
    {"SizeUnit", &KernelConfiguration::SizeUnit},
    {"Dump", &KernelConfiguration::Dump},
    {"DumpDetails", &KernelConfiguration::DumpDetails},
    {"Trace", &KernelConfiguration::Trace},
    {"PassExceptions", &KernelConfiguration::PassExceptions},
    {"MBCSInput", &KernelConfiguration::MBCSInput},
    {"MaxSourceSize", &KernelConfiguration::MaxSourceSize},
};

KernelConfiguration::KernelConfiguration() { KernelConfiguration::Init(); }

void KernelConfiguration::Init() {
    SetName("Kernel");
    KernelConfiguration::Reset();
}

// Also drops the product settings and the line count, but leaves the name and the registry alone,
// so registered configurations stay reachable.
void KernelConfiguration::Reset() {
    for (const auto& parameter : kParameters) {
        std::visit(
            [this](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                // T() gives an empty string, false or 0, depending on the member's type.
                this->*member = T();
            },
            parameter.member);
    }
    // These defaults are not zero, so they must follow the loop that has just cleared them.
    ErdDetail = 1;
    SizeUnit = 1;
    MaxSourceSize = kDefaultMaxSourceSize;
    ProcessedLines = 0;
    productSettings_.clear();
}

// A setting stored with an empty value is returned as empty; the default serves only names that
// were never set.
String KernelConfiguration::GetProductSetting(const String& name, const String& defaultValue) const {
    auto it = productSettings_.find(name);
    return it == productSettings_.end() ? defaultValue : it->second;
}

// MaxSourceSize is checked before the table sees it, because the table would take any int,
// including 0 or -5, and overwrite the old limit.
bool KernelConfiguration::SetParameter(const String& line) {
    String name, value;
    SplitParameter(line, name, value);
    bool known = false;
    // A limit must leave room for a source.
    if (int limit = 0; name == "MaxSourceSize" && (!ParseInt(value, limit) || limit < 1)) return false;
    bool accepted = SetFromParameterTable(*this, kParameters, std::size(kParameters), name, value, known);
    // The table stores the raw value; running it through the setter normalizes it, so "src"
    // becomes "src/" and, below, a SizeUnit of 0 becomes 1.
    if (accepted && name == "ProjectPath") SetProjectPath(ProjectPath);
    if (accepted && name == "SizeUnit") SetSizeUnit(SizeUnit);
    return accepted;
}

// A dot counts as a prefix only before the '=': "Kernel.Trace=YES" is qualified, "ProjectName=a.b"
// is not. With an unknown prefix the whole line goes to SetParameter, which refuses it because no
// key contains a dot.
bool KernelConfiguration::SetQualifiedParameter(const String& line) {
    int equals = line.IndexOf(u'=');
    int dot = line.IndexOf(u'.');
    if (dot > 0 && (equals < 0 || dot < equals)) {
        String prefix = line.Substr(0, dot).Strip();
        if (prefix == GetName()) return SetParameter(line.Substr(dot + 1));
        if (Configuration* target = (*this)[prefix]) return target->SetParameter(line.Substr(dot + 1));
    }
    return SetParameter(line);
}

void KernelConfiguration::SetProjectPath(const String& path) {
    ProjectPath = TranslatePathFromFrontEndFormat(path.Strip());
    if (!ProjectPath.isEmpty() && ProjectPath[ProjectPath.len() - 1] != u'/') ProjectPath += u'/';
}

// The variable's address identifies the entry, so the variable must outlive its registration or be
// unregistered first.
void KernelConfiguration::AddSlot(const void* variable, Configuration* (*read)(const void*)) {
    auto same = [variable](const Slot& slot) { return slot.variable == variable; };
    if (std::none_of(registry_.begin(), registry_.end(), same)) registry_.push_back(Slot{variable, read});
}

void KernelConfiguration::RemoveSlot(const void* variable) {
    std::erase_if(registry_, [variable](const Slot& slot) { return slot.variable == variable; });
}

// Null variables are skipped, so a library may register its pointer before it has created the
// object.
Configuration* KernelConfiguration::operator[](const String& name) const {
    for (const Slot& slot : registry_) {
        Configuration* configuration = slot.Get();
        if (configuration && configuration->GetName() == name) return configuration;
    }
    return nullptr;
}

std::vector<Configuration*> KernelConfiguration::Registered() const {
    std::vector<Configuration*> result;
    for (const Slot& slot : registry_) {
        if (Configuration* configuration = slot.Get()) result.push_back(configuration);
    }
    return result;
}

namespace {
Persistent* CreateKernelConfiguration(ObjectStore&) { return new KernelConfiguration(); }
}  // namespace

const int KernelConfiguration::SerialTag =
    RegisterPersistent("baselib", SerialInfo{"KernelConfiguration", CreateKernelConfiguration, 0, 0});

// Values are stored without their keys, in table order, so reordering or inserting entries changes
// the stored form. Resetting first clears what is not stored, such as product settings.
void KernelConfiguration::Serialize(ObjectStore& store) {
    if (store.IsRestoring()) Reset();
    Configuration::Serialize(store);
    for (const auto& parameter : kParameters) {
        // Each member serves as its own reference, so the result is always true and is ignored.
        std::visit([&](auto member) { SerializeParameter(store, this->*member, this->*member, 0); },
                   parameter.member);
    }
}


namespace {
// Defined after kParameters, which its constructor walks through Reset().
KernelConfiguration theKernelConfiguration;
}

KernelConfiguration* cfg = &theKernelConfiguration;

String GetProductSettings(const String& name, const String& defaultValue) {
    return cfg->GetProductSetting(name, defaultValue);
}
