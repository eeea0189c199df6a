#pragma once
// Configuration objects and the process-wide registry `cfg`.
//
// Every language library keeps its settings in a Configuration subclass and
// registers the pointer variable that holds it with `cfg`, so that the host
// can find it by name and set parameters as name=value lines.
#include "baselib/Export.h"
#include "baselib/ObjectStore.h"
#include "baselib/String.h"

#include <concepts>
#include <map>
#include <string>
#include <variant>
#include <vector>

class BASELIB_API Configuration : public Persistent {
public:
    Configuration() = default;
    explicit Configuration(String name) : name_(std::move(name)) {}
    Configuration(const Configuration&) = default;
    Configuration& operator=(const Configuration&) = default;
    ~Configuration() override;

    const String& GetName() const { return name_; }
    void SetName(const String& name) { name_ = name; }

    // The base part: the name.
    void Serialize(ObjectStore& store) override;
    // One "name=value" line; false when the name is unknown or the value is
    // not acceptable for it (the object is then unchanged).
    virtual bool SetParameter(const String& line);
    virtual void Init() {}
    virtual void Reset() {}
    // Reads name=value lines from a file; blank lines and lines starting with
    // '#' are skipped. Lines that SetParameter rejects are collected in
    // `rejected`. False when the file cannot be read.
    virtual bool Load(const std::string& path, std::vector<String>* rejected = nullptr);
    // A restored value differs from the value in force: reported as a warning
    // naming the key and the restored value.
    virtual void WarnControlled(const String& key, const String& value);

    // Persist one parameter. Storing writes `value`; restoring reads it and
    // returns whether it equals `reference` (the value in force). The
    // persistence type is kept for callers; 0 is the plain form.
    bool SerializeParameter(ObjectStore& store, int& value, const int& reference, int type = 0);
    bool SerializeParameter(ObjectStore& store, bool& value, const bool& reference, int type = 0);
    bool SerializeParameter(ObjectStore& store, String& value, const String& reference, int type = 0);

    // The parsing conventions shared by every configuration:
    // "name = value" split at the first '=', both sides stripped. A line
    // without '=' gives the stripped line as name and an empty value.
    static void SplitParameter(const String& line, String& name, String& value);
    // YES/TRUE and NO/FALSE in any case; false for anything else.
    static bool ParseBool(const String& value, bool& result);
    // Optional blanks and sign, then decimal digits up to the first other
    // character; no digits give 0; clamped to the int range.
    static int ParseIntPrefix(const String& value);
    // The whole value as a decimal int (an optional sign, then digits);
    // false for anything else, an empty value or one outside the int range.
    static bool ParseInt(const String& value, int& result);
    // "True"/"False", as stored values are worded.
    static String BoolText(bool value) { return value ? String("True") : String("False"); }

private:
    String name_;
};

// A table of parameters bound to members of a configuration class C, in
// declaration order: SetParameter and Serialize walk it.
template <class C>
struct ConfigParameter {
    const char* key;
    std::variant<String C::*, bool C::*, int C::*> member;
};

// Sets the parameter `name` of `object` from `value` by the conventions
// above: a text as it stands, a switch by ParseBool, an integer only when the
// whole value is a decimal number in the int range (ParseInt). `known` tells
// whether the table has the name; the result whether the value was taken (a
// value that cannot be read leaves the member as it was).
template <class C>
bool SetFromParameterTable(C& object, const ConfigParameter<C>* table, std::size_t count, const String& name,
                           const String& value, bool& known) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!(name == table[i].key)) continue;
        known = true;
        const auto& member = table[i].member;
        if (auto s = std::get_if<String C::*>(&member)) {
            object.*(*s) = value;
            return true;
        }
        if (auto b = std::get_if<bool C::*>(&member)) {
            bool parsed = false;
            if (!Configuration::ParseBool(value, parsed)) return false;
            object.*(*b) = parsed;
            return true;
        }
        int number = 0;
        if (!Configuration::ParseInt(value, number)) return false;
        object.*std::get<int C::*>(member) = number;
        return true;
    }
    known = false;
    return false;
}

// The base library's own configuration: project settings, dump and trace
// switches, and the registry of every configuration of the process.
class BASELIB_API KernelConfiguration : public Configuration {
public:
    KernelConfiguration();

    static const int SerialTag;  // persistent name "KernelConfiguration"
    int GetSerialTag() const override { return SerialTag; }

    // Registry. The address of the caller's pointer variable is kept, so a
    // configuration object replaced later (restored, reassigned) is found.
    // Registering the same variable twice keeps one entry.
    template <class T>
        requires std::derived_from<T, Configuration>
    void RegisterCfg(T*& slot) {
        AddSlot(&slot, [](const void* at) -> Configuration* { return *static_cast<T* const*>(at); });
    }
    template <class T>
        requires std::derived_from<T, Configuration>
    void UnregisterCfg(T*& slot) {
        RemoveSlot(&slot);
    }
    // The registered configuration with that name (the first registered
    // wins), or null.
    Configuration* operator[](const String& name) const;
    Configuration* operator[](const char* name) const { return (*this)[String(name)]; }
    // The registered configurations in registration order (null slots skipped).
    std::vector<Configuration*> Registered() const;

    // "Config.Key=value" sets Key of the registered configuration Config;
    // a line without such a prefix sets a parameter of this object.
    bool SetQualifiedParameter(const String& line);

    bool SetParameter(const String& line) override;
    void Init() override;
    void Reset() override;
    void Serialize(ObjectStore& store) override;

    // The project folder: '/' inside, ending in '/' when not empty, so a
    // file name can be appended directly.
    const String& GetProjectPath() const { return ProjectPath; }
    void SetProjectPath(const String& path);
    const String& GetProjectName() const { return ProjectName; }
    void SetProjectName(const String& v) { ProjectName = v; }
    const String& GetMessageFileName() const { return MessageFileName; }
    void SetMessageFileName(const String& v) { MessageFileName = v; }
    const String& GetErrorFileName() const { return ErrorFileName; }
    void SetErrorFileName(const String& v) { ErrorFileName = v; }
    const String& GetERDFileName() const { return ERDFileName; }
    void SetERDFileName(const String& v) { ERDFileName = v; }
    // The legacy configuration document (per-dialect settings).
    const String& GetLegacyFileName() const { return LegacyFileName; }
    void SetLegacyFileName(const String& v) { LegacyFileName = v; }
    // The current source's entity name and id in the repository.
    const String& GetSourceEntityName() const { return SourceEntityName; }
    void SetSourceEntityName(const String& v) { SourceEntityName = v; }
    const String& GetSourceEntityId() const { return SourceEntityId; }
    void SetSourceEntityId(const String& v) { SourceEntityId = v; }
    // The program being analysed (names per-program outputs).
    const String& GetProgramName() const { return ProgramName; }
    void SetProgramName(const String& v) { ProgramName = v; }

    // Entity-relationship detail: 1 is the full binding, anything else is off.
    int GetErdDetail() const { return ErdDetail; }
    void SetErdDetail(int v) { ErdDetail = v; }
    // Storage units per character position (divides data-flow sizes); >= 1.
    int GetSizeUnit() const { return SizeUnit; }
    void SetSizeUnit(int v) { SizeUnit = v > 0 ? v : 1; }

    // The largest source or include file read, in bytes (>= 1); a larger one
    // is refused with a message.
    int GetMaxSourceSize() const { return MaxSourceSize; }
    void SetMaxSourceSize(int v) { MaxSourceSize = v > 0 ? v : kDefaultMaxSourceSize; }
    static constexpr int kDefaultMaxSourceSize = 64 << 20;

    // Dump switch: the base library's dump files are written only while set.
    bool GetDump() const { return Dump; }
    void SetDump(bool v) { Dump = v; }
    // Second dump switch: detailed generation dumps.
    bool GetDumpDetails() const { return DumpDetails; }
    void SetDumpDetails(bool v) { DumpDetails = v; }
    // Trace switch: progress lines on standard output.
    bool GetTrace() const { return Trace; }
    void SetTrace(bool v) { Trace = v; }
    // Lets unexpected faults in guarded passes reach the caller instead of
    // being turned into an internal-error message.
    bool GetPassExceptions() const { return PassExceptions; }
    void SetPassExceptions(bool v) { PassExceptions = v; }

    // Source files carry double-byte text between shift-out/shift-in codes
    // that the lexers must keep balanced.
    bool GetMBCSInput() const { return MBCSInput; }
    void SetMBCSInput(bool v) { MBCSInput = v; }

    // Product settings: free-form name/value pairs (per-user preferences of
    // the product), set by the host.
    String GetProductSetting(const String& name, const String& defaultValue) const;
    void SetProductSetting(const String& name, const String& value) { productSettings_[name] = value; }

    // Source lines read in this run.
    void AddProcessedLine() { ++ProcessedLines; }
    int GetProcessedLines() const { return ProcessedLines; }
    void SetProcessedLines(int v) { ProcessedLines = v; }

    // A new run: per-run counters back to zero (settings stay).
    void StartRun() { ProcessedLines = 0; }

private:
    // Parameters by key, in declaration order (the keys are the member names).
    String ProjectPath;
    String ProjectName;
    String MessageFileName;
    String ErrorFileName;
    String ERDFileName;
    String LegacyFileName;
    String SourceEntityName;
    String SourceEntityId;
    String ProgramName;
    int ErdDetail = 1;
    int SizeUnit = 1;
    int MaxSourceSize = kDefaultMaxSourceSize;
    bool Dump = false;
    bool DumpDetails = false;
    bool Trace = false;
    bool PassExceptions = false;
    bool MBCSInput = false;

    int ProcessedLines = 0;
    std::map<String, String> productSettings_;
    static const ConfigParameter<KernelConfiguration> kParameters[];

    // A registered pointer variable and how to read it as a Configuration*.
    struct Slot {
        const void* variable;
        Configuration* (*read)(const void* variable);
        Configuration* Get() const { return read(variable); }
    };
    void AddSlot(const void* variable, Configuration* (*read)(const void*));
    void RemoveSlot(const void* variable);
    std::vector<Slot> registry_;
};

// The process-wide kernel configuration and registry (never null).
extern BASELIB_API KernelConfiguration* cfg;

// Shorthands on cfg. Inline: the lexer asks for every token.
inline bool MBCSInputExpected() { return cfg->GetMBCSInput(); }
BASELIB_API String GetProductSettings(const String& name, const String& defaultValue);
