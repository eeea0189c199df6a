/*
 * Checks how configurations take, keep and hand over their settings. Lines of the form key=value
 * pass through SetParameter, either directly, by qualified name through the kernel configuration's
 * registry, or from a file through Load. TestConfiguration stands for a language library's
 * configuration, with its own parameter table and serialization. The storing tests write a
 * configuration to bytes, restore it, and compare the values and, where a live configuration is
 * set, the warnings about differences.
 */
#include "baselib/Configuration.h"

#include "baselib/ErrorTable.h"
#include "baselib/ObjectStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Makes a std::string, so that comparisons look at the text and not at pointers.
std::string Text(const String& s) { return s.ToConstChar(); }

TEST(BaselibConfiguration, KernelParametersFollowTheConventions) {
    struct Case {
        const char* line;
        bool accepted;
        const char* key;       // parameter to read back
        const char* expected;  // its value as text
    } cases[] = {
        {"  Trace =  yes ", true, "Trace", "True"},
        {"Trace=TRUE", true, "Trace", "True"},
        {"Trace=False", true, "Trace", "False"},
        {"Trace=1", false, "Trace", "False"},          // rejected, unchanged
        {"trace=yes", false, "Trace", "False"},        // keys are case-sensitive
        {"Dump=", false, "Dump", "False"},
        {"MBCSInput=Yes", true, "MBCSInput", "True"},
        {"SizeUnit = 4", true, "SizeUnit", "4"},
        {"SizeUnit=0", true, "SizeUnit", "1"},         // kept positive
        {"SizeUnit=abc", false, "SizeUnit", "1"},      // a number that cannot be read: rejected, unchanged
        {"ErdDetail=abc", false, "ErdDetail", "1"},
        {"ErdDetail= -3x", false, "ErdDetail", "1"},   // the whole value must be a number
        {"ErdDetail=", false, "ErdDetail", "1"},
        {"ErdDetail=99999999999", false, "ErdDetail", "1"},
        {"ErdDetail = -3 ", true, "ErdDetail", "-3"},
        {"ProjectPath = C:\\proj\\a ", true, "ProjectPath", "C:/proj/a/"},
        {"ProjectPath=", true, "ProjectPath", ""},
        {"ProjectName=a=b", true, "ProjectName", "a=b"},  // split at the first '='
        {"NoSuchKey=1", false, "ProjectName", ""},
        {"NoEquals", false, "ProjectName", ""},
    };
    for (const Case& c : cases) {
        // A new object for each line, so "unchanged" means the default: False, 1 or empty text.
        KernelConfiguration k;
        EXPECT_EQ(k.SetParameter(c.line), c.accepted) << c.line;
        String key = c.key;
        // Picks the getter by the case's key, which is not always the key in the line: "trace=yes"
        // is checked against Trace to show that it had no effect. Any key not listed falls through
        // to the project name.
        std::string value = key == "Trace"         ? Text(Configuration::BoolText(k.GetTrace()))
                            : key == "Dump"        ? Text(Configuration::BoolText(k.GetDump()))
                            : key == "MBCSInput"   ? Text(Configuration::BoolText(k.GetMBCSInput()))
                            : key == "SizeUnit"    ? std::to_string(k.GetSizeUnit())
                            : key == "ErdDetail"   ? std::to_string(k.GetErdDetail())
                            : key == "ProjectPath" ? Text(k.GetProjectPath())
                                                   : Text(k.GetProjectName());
        EXPECT_EQ(value, c.expected) << c.line;
    }
}

TEST(BaselibConfiguration, ResetRestoresDefaultsAndClearsProductSettings) {
    KernelConfiguration k;
    EXPECT_EQ(Text(k.GetName()), "Kernel");
    EXPECT_EQ(k.GetErdDetail(), 1);
    EXPECT_EQ(k.GetSizeUnit(), 1);
    k.SetParameter("Dump=yes");
    k.SetParameter("SourceEntityName=MAIN");
    k.SetProductSetting("Editor.Font", "Mono");
    k.AddProcessedLine();
    EXPECT_EQ(Text(k.GetProductSetting("Editor.Font", "x")), "Mono");
    EXPECT_EQ(Text(k.GetProductSetting("Other", "fallback")), "fallback");
    // Starting a run sets the line counter back to 0 but leaves Dump and the other settings alone;
    // Reset below is what brings back the defaults.
    k.StartRun();
    EXPECT_EQ(k.GetProcessedLines(), 0);
    EXPECT_TRUE(k.GetDump());  // a new run keeps the settings
    k.Reset();
    EXPECT_FALSE(k.GetDump());
    EXPECT_TRUE(k.GetSourceEntityName().isEmpty());
    EXPECT_EQ(Text(k.GetProductSetting("Editor.Font", "x")), "x");
}

TEST(BaselibConfiguration, IntegerPrefixReading) {
    // Reading stops at the first character that is not a digit, so "+5abc" gives 5 and "12 34"
    // gives 12. Without digits the result is 0, and numbers too large for an int stop at INT_MAX
    // or INT_MIN. SetParameter is stricter and refuses such text.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},   {"  -7", -7},  {"+5abc", 5},           {"abc", 0},
        {"", 0},      {"-", 0},      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"12 34", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(Configuration::ParseIntPrefix(c.text), c.value) << c.text;
}

// A configuration of a language library, as those libraries write theirs.
class TestConfiguration : public Configuration {
public:
    TestConfiguration() : Configuration("Test") {}
    static const int SerialTag;
    // While set, Serialize compares the values it handles with this object's and reports
    // differences; when null, nothing is reported.
    static TestConfiguration* live;
    int GetSerialTag() const override { return SerialTag; }

    bool SetParameter(const String& line) override {
        String name, value;
        SplitParameter(line, name, value);
        // Filled by the table lookup but not needed here, since the result already tells whether
        // the line was accepted.
        bool known = false;
        return SetFromParameterTable(*this, kTable, std::size(kTable), name, value, known);
    }
    void Serialize(ObjectStore& store) override {
        // The base part comes first, then the fields in a fixed order. The same function stores
        // and restores, so both directions agree on the layout as long as this order is kept.
        Configuration::Serialize(store);
        const TestConfiguration& reference = live ? *live : *this;
        // SerializeParameter stands left of && because it does the storing or restoring: with live
        // tested first, the field would be skipped whenever live is null. Its result is false when
        // the value differs from the reference.
        if (!SerializeParameter(store, Flag, reference.Flag) && live) WarnControlled("Flag", BoolText(Flag));
        if (!SerializeParameter(store, Size, reference.Size) && live) WarnControlled("Size", Whole(Size));
        if (!SerializeParameter(store, Label, reference.Label) && live) WarnControlled("Label", Label);
    }

    bool Flag = false;
    int Size = 8;
    String Label = "x";
    static const ConfigParameter<TestConfiguration> kTable[3];
};

// Pairs each name with a pointer to member, so one table serves every object: SetParameter passes
// *this as the one to change.
const ConfigParameter<TestConfiguration> TestConfiguration::kTable[3] = {
    {"Flag", &TestConfiguration::Flag},
    {"Size", &TestConfiguration::Size},
    {"Label", &TestConfiguration::Label},
};
TestConfiguration* TestConfiguration::live = nullptr;
// Registered during static initialization, with a factory that makes a default object for a
// restoring store to fill.
const int TestConfiguration::SerialTag = RegisterPersistent(
    "tests", SerialInfo{"TestConfiguration", [](ObjectStore&) -> Persistent* { return new TestConfiguration(); }, 0, 0});

TEST(BaselibConfiguration, RegistryFindsConfigurationsThroughTheirVariables) {
    KernelConfiguration k;
    TestConfiguration first;
    TestConfiguration second;
    second.SetName("Other");
    TestConfiguration* slot = &first;  // a library's own pointer type
    // The registry keeps the variable, not the object it points to at this moment, which is why
    // the lookups below follow later changes of slot.
    k.RegisterCfg(slot);
    k.RegisterCfg(slot);  // once only
    EXPECT_EQ(k.Registered().size(), 1u);
    EXPECT_EQ(k["Test"], &first);
    EXPECT_EQ(k["Other"], nullptr);

    slot = &second;  // the variable now holds another object
    EXPECT_EQ(k["Other"], &second);
    EXPECT_EQ(k["Test"], nullptr);

    EXPECT_TRUE(k.SetQualifiedParameter("Other.Flag = yes"));
    EXPECT_TRUE(second.Flag);
    // "Kernel" reaches k itself, although k was never registered.
    EXPECT_TRUE(k.SetQualifiedParameter("Kernel.Trace=yes"));
    EXPECT_TRUE(k.GetTrace());
    EXPECT_FALSE(k.SetQualifiedParameter("Missing.Flag=yes"));

    slot = nullptr;
    // A null variable is skipped in the list, but its registration remains until UnregisterCfg.
    // After that, filling the variable again does not bring the configuration back.
    EXPECT_TRUE(k.Registered().empty());
    k.UnregisterCfg(slot);
    slot = &first;
    EXPECT_EQ(k["Test"], nullptr);
}

TEST(BaselibConfiguration, RestoredValuesDifferingFromTheLiveOnesAreReported) {
    TestConfiguration stored;
    stored.Flag = true;
    stored.Size = 3;
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("Cfg", &stored);
    std::vector<std::uint8_t> bytes = out.Finish();

    TestConfiguration live;  // Flag false, Size 8, Label "x"
    live.Label = "x";
    // Set just for the load, so the storing above and the checks below run without a comparison.
    TestConfiguration::live = &live;
    ErrorTable->Reset();
    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    TestConfiguration::live = nullptr;

    auto* restored = in.GetRootAs<TestConfiguration>("Cfg");
    ASSERT_NE(restored, nullptr);
    // The stored values win over the live ones; a difference leads to a message, not to a
    // correction.
    EXPECT_TRUE(restored->Flag);
    EXPECT_EQ(restored->Size, 3);
    EXPECT_EQ(Text(restored->GetName()), "Test");

    const auto& messages = ErrorTable->Messages();
    // Flag and Size differ from the live object, while Label is "x" in both and gives no message.
    // The messages follow the order of the fields in Serialize.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].number, msgControlledSetting);
    EXPECT_EQ(messages[0].args, (MessageArgs{"Test", "Flag", "True"}));
    EXPECT_EQ(messages[1].args, (MessageArgs{"Test", "Size", "3"}));
    ErrorTable->Reset();
    delete restored;
}

TEST(BaselibConfiguration, KernelConfigurationRoundTrips) {
    KernelConfiguration k;
    // The path gets its closing slash when it is set, so "/work/p" is read back as "/work/p/".
    k.SetProjectPath("/work/p");
    k.SetSourceEntityName("MAIN");
    // Differs from the default of 1, so a value that was not restored would show.
    k.SetErdDetail(0);
    k.SetPassExceptions(true);
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("Cfg", &k);
    std::vector<std::uint8_t> bytes = out.Finish();

    ObjectStore in(ObjectStore::Restoring);
    ASSERT_TRUE(in.Load(bytes)) << in.Error();
    auto* restored = in.GetRootAs<KernelConfiguration>("Cfg");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(Text(restored->GetProjectPath()), "/work/p/");
    EXPECT_EQ(Text(restored->GetSourceEntityName()), "MAIN");
    EXPECT_EQ(restored->GetErdDetail(), 0);
    EXPECT_TRUE(restored->GetPassExceptions());
    delete restored;
}

TEST(BaselibConfiguration, LoadsParameterFilesAndListsRejectedLines) {
    std::string path = ::testing::TempDir() + "kernel.cfg";
    {
        // Binary mode keeps the mixed line ends as written, and the enclosing block closes the
        // file before Load reads it.
        std::ofstream f(path, std::ios::binary);
        f << "# settings\r\nTrace = yes\r\n\nDump=maybe\nProgramName=PAY01\nUnknown=1\n";
    }
    KernelConfiguration k;
    std::vector<String> rejected;
    ASSERT_TRUE(k.Load(path, &rejected));
    EXPECT_TRUE(k.GetTrace());
    EXPECT_FALSE(k.GetDump());
    EXPECT_EQ(Text(k.GetProgramName()), "PAY01");
    // The comment and the blank lines are not counted as rejected. The refused lines come in file
    // order without their line ends, and the good line between them still takes effect.
    EXPECT_EQ(rejected, (std::vector<String>{"Dump=maybe", "Unknown=1"}));
    EXPECT_FALSE(k.Load(path + ".missing"));
    std::remove(path.c_str());
}

}  // namespace
