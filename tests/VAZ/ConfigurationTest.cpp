/*
 * A configuration object is filled from lines of the form key=value, copied, reset, and sent
 * through an object store and back. PLICfg is the shared singleton: the fixture clears it before a
 * test and puts the old pointer back afterwards, so a test decides whether one exists. That
 * matters on restoring, where stored values are compared with the singleton's and differences are
 * reported through WarnControlled. A class must be registered under a serial tag before the store
 * can recreate its objects.
 */
#include "VAZ/Common/PLIConfiguration.h"

#include "baselib/ObjectStore.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace {

// Installs a test singleton and puts the previous one back.
class VAZConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = PLICfg;
        PLICfg = nullptr;
    }
    // A test may point PLICfg at a local object, so the pointer has to be replaced before the next
    // test could follow it.
    void TearDown() override { PLICfg = saved_; }

    PLIConfiguration* saved_ = nullptr;
};

TEST_F(VAZConfiguration, NewObjectCarriesNameAndDefaults) {
    PLIConfiguration c;
    EXPECT_EQ(c.GetName(), "VAZ");
    EXPECT_EQ(c.GetCMPFileName(), "bre");
    EXPECT_FALSE(c.GetdoXMLDump());
    EXPECT_TRUE(c.GetNewRoda());
    EXPECT_TRUE(c.GetGenHeader());
    EXPECT_EQ(c.GetParserLookup(), 65536);
    EXPECT_EQ(c.GetNewline(), "0x0D,0x0A");
    EXPECT_EQ(c.GetTabsize(), 8);
    EXPECT_EQ(c.GetMaxid(), 31);
    EXPECT_EQ(c.GetLookup(), 32);
    EXPECT_EQ(c.GetLinelength(), 512);
    EXPECT_EQ(c.GetNot(), "^");
    EXPECT_EQ(c.GetOr(), "|");
    EXPECT_EQ(c.GetPP(), "MACRO SQL CICS");
    EXPECT_EQ(c.GetIncludeDirectories(), "VAZ");
    EXPECT_EQ(c.Getcharset(), PLIConfiguration::char60);
    EXPECT_TRUE(c.GetLeftgraphic().isEmpty());
    EXPECT_EQ(c.GetLeftinmargin(), 2);
    EXPECT_EQ(c.GetRightoutmargin(), 72);
    EXPECT_EQ(c.GetDialect(), "IBM_VISUAL_AGE_20");
    EXPECT_TRUE(c.GetBoolOpAutodetect());
    EXPECT_FALSE(c.GetDumpMacroTree());

    ObjectStore store;
    // The constructor taking a store leaves the members empty or zero instead of setting the
    // defaults, since the values are expected to come from the stored data.
    PLIConfiguration restoring(store);
    EXPECT_TRUE(restoring.GetName().isEmpty());
    EXPECT_TRUE(restoring.GetCMPFileName().isEmpty());
    EXPECT_EQ(restoring.GetParserLookup(), 0);
}

struct ParameterCase {
    const char* line;
    bool accepted;
    const char* key;       // the setting to look at afterwards
    const char* expected;  // its value as text afterwards
};

// Settings of all types are turned into text so that one table can hold them. The charset appears
// as its enum number, 0 for char60 and 1 for char48, not as the word used in the line. A key
// without a reader fails the test, so a new row with a new key needs a branch here.
String ValueOf(const PLIConfiguration& c, const std::string& key) {
    if (key == "Tabsize") return Whole(c.GetTabsize());
    if (key == "ParserLookup") return Whole(c.GetParserLookup());
    if (key == "Lookup") return Whole(c.GetLookup());
    if (key == "Leftinmargin") return Whole(c.GetLeftinmargin());
    if (key == "GenHeader") return Configuration::BoolText(c.GetGenHeader());
    if (key == "doCrossweb") return Configuration::BoolText(c.GetdoCrossweb());
    if (key == "charset") return Whole(int(c.Getcharset()));
    if (key == "Newline") return c.GetNewline();
    if (key == "Dialect") return c.GetDialect();
    ADD_FAILURE() << "no reader for " << key;
    return String();
}

TEST_F(VAZConfiguration, SetParameterAcceptsAndRejects) {
    // Blanks around key and value are dropped, and the line is split at the first equals sign, so
    // "Dialect = IBM = X " stores "IBM = X". Keys and charset words are case-sensitive, boolean
    // words are not, and 1 is no boolean. A number must use up the whole value, which rules out
    // 4x, and lie within its bounds.
    const ParameterCase cases[] = {
        {"  Tabsize =  4 ", true, "Tabsize", "4"},
        {"Tabsize=-3", false, "Tabsize", "8"},
        {"Tabsize=abc", false, "Tabsize", "8"},
        {"Tabsize=4x", false, "Tabsize", "8"},
        {"Tabsize=", false, "Tabsize", "8"},
        {"tabsize=4", false, "Tabsize", "8"},
        {"ParserLookup=0", false, "ParserLookup", "65536"},
        {"ParserLookup=1", true, "ParserLookup", "1"},
        {"ParserLookup=99999999999", false, "ParserLookup", "65536"},
        {"Lookup=0", false, "Lookup", "32"},
        {"Leftinmargin=0", false, "Leftinmargin", "2"},
        {"Leftinmargin=8192", false, "Leftinmargin", "2"},
        {"Leftinmargin=+8191", true, "Leftinmargin", "8191"},
        {"GenHeader=no", true, "GenHeader", "False"},
        {"GenHeader = False", true, "GenHeader", "False"},
        {"GenHeader=1", false, "GenHeader", "True"},
        {"doCrossweb=YeS", true, "doCrossweb", "True"},
        {"charset=char48", true, "charset", "1"},
        {"charset=CHAR48", false, "charset", "0"},
        {"charset=2", false, "charset", "0"},
        {"Newline=0x0D,0x0A", true, "Newline", "0x0D,0x0A"},
        {"Dialect = IBM = X ", true, "Dialect", "IBM = X"},
        {"Dialect", false, "Dialect", "IBM_VISUAL_AGE_20"},
        {"NoSuchKey=1", false, "Dialect", "IBM_VISUAL_AGE_20"},
    };
    for (const auto& c : cases) {
        // A fresh object for each row means that a refused line must leave the default in place:
        // Tabsize=-3 is rejected and the value is still 8.
        PLIConfiguration config;
        EXPECT_EQ(config.SetParameter(String(c.line)), c.accepted) << c.line;
        EXPECT_EQ(ValueOf(config, c.key), String(c.expected)) << c.line;
    }
}

// Both bounds are inclusive, so min and max themselves must be accepted and max + 1 refused. For
// Leftinmargin that means 8191 passes and 8192 does not. A new numeric key has to be added to this
// list by hand.
TEST_F(VAZConfiguration, IntegerBoundsCoverExactlyTheNumericKeys) {
    for (const char* key : {"ParserLookup", "Tabsize", "Maxid", "Lookup", "Linelength", "Leftinmargin",
                            "Rightinmargin", "Leftoutmargin", "Rightoutmargin"}) {
        const auto* bounds = PLIConfiguration::IntegerBounds(key);
        ASSERT_NE(bounds, nullptr) << key;
        PLIConfiguration c;
        EXPECT_TRUE(c.SetParameter(String(key) + "=" + Whole(bounds->min))) << key;
        EXPECT_TRUE(c.SetParameter(String(key) + "=" + Whole(bounds->max))) << key;
        EXPECT_FALSE(c.SetParameter(String(key) + "=" + Whole(bounds->max + 1))) << key;
    }
    // A text setting has no bounds, which is signalled by a null pointer.
    EXPECT_EQ(PLIConfiguration::IntegerBounds("Dialect"), nullptr);
}

TEST_F(VAZConfiguration, CopyAndResetCoverEveryMember) {
    PLIConfiguration changed;
    // The lines cover a text, a boolean, a number and an enum, all with values unlike the
    // defaults. With a default value, a member forgotten by the copy or by Reset would go
    // unnoticed: Rightinmargin is 80 here against 72.
    for (const char* line : {"CMPFileName=x", "PreserveLegacyMacro=yes", "Rightinmargin=80", "charset=char48",
                             "DumpMacroTree=true"}) {
        ASSERT_TRUE(changed.SetParameter(String(line))) << line;
    }
    PLIConfiguration copy(changed);
    EXPECT_EQ(copy.GetCMPFileName(), "x");
    EXPECT_TRUE(copy.GetPreserveLegacyMacro());
    EXPECT_EQ(copy.GetRightinmargin(), 80);
    EXPECT_EQ(copy.Getcharset(), PLIConfiguration::char48);
    EXPECT_TRUE(copy.GetDumpMacroTree());

    copy.Reset();
    EXPECT_EQ(copy.GetCMPFileName(), "bre");
    EXPECT_FALSE(copy.GetPreserveLegacyMacro());
    EXPECT_EQ(copy.GetRightinmargin(), 72);
    EXPECT_EQ(copy.Getcharset(), PLIConfiguration::char60);
    EXPECT_FALSE(copy.GetDumpMacroTree());
}

void RegisterOnce() {
    // Zero means not yet registered. The tag is shared by the whole process, so the test guards
    // against registering the class twice.
    if (PLIConfiguration::SerialTag == 0) {
        PLIConfiguration::SerialTag =
            RegisterPersistent("VAZ.dll", SerialInfo{"PLIConfiguration", CreatePLIConfiguration, 0, 0});
    }
}

// Records the warnings about stored values that differ from the singleton.
class WatchedConfiguration : public PLIConfiguration {
public:
    using PLIConfiguration::PLIConfiguration;
    static int Tag() {
        // The static local makes registration happen once, on the first call. The creator uses the
        // restoring constructor, so the object starts without defaults and is filled from the
        // store.
        static const int tag = RegisterPersistent(
            "VAZ.test", SerialInfo{"VAZTestWatchedConfiguration",
                                   [](ObjectStore& s) -> Persistent* { return new WatchedConfiguration(s); }, 0, 0});
        return tag;
    }
    // Without this override the object would be stored under the base class's tag and come back as
    // a plain PLIConfiguration, with no record of warnings.
    int GetSerialTag() const override { return Tag(); }
    void WarnControlled(const String& key, const String& value) override {
        warnings.push_back((key + "=" + value).ToConstChar());
    }
    std::vector<std::string> warnings;
};

template <class T>
T* RoundTrip(PLIConfiguration& stored) {
    // Two separate stores are used: the first turns the object into data with Finish, and the
    // second rebuilds a new object from that data alone.
    ObjectStore out(ObjectStore::Storing);
    out.PutRoot("cfg", &stored);
    ObjectStore in(ObjectStore::Restoring);
    // EXPECT is used because an ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failed load the callers depend on their own null check.
    EXPECT_TRUE(in.Load(out.Finish())) << in.Error();
    return in.GetRootAs<T>("cfg");  // a restored root belongs to the caller
}

TEST_F(VAZConfiguration, SerializeRoundTripsAndWarnsAboutDifferencesFromTheSingleton) {
    RegisterOnce();
    WatchedConfiguration stored;
    for (const char* line : {"Dialect=IBM_VISUAL_AGE_32", "RelaxedParsing=yes", "Tabsize=3", "charset=char48"}) {
        ASSERT_TRUE(stored.SetParameter(String(line)));
    }

    // Without a singleton nothing is compared.
    std::unique_ptr<WatchedConfiguration> alone(RoundTrip<WatchedConfiguration>(stored));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetName(), "VAZ");
    EXPECT_EQ(alone->GetDialect(), "IBM_VISUAL_AGE_32");
    EXPECT_TRUE(alone->GetRelaxedParsing());
    EXPECT_EQ(alone->GetTabsize(), 3);
    EXPECT_EQ(alone->Getcharset(), PLIConfiguration::char48);
    EXPECT_EQ(alone->GetCMPFileName(), "bre");
    EXPECT_TRUE(alone->warnings.empty());

    // Against a singleton with the defaults each differing key is worded, in
    // declaration order, as stored values are written.
    PLIConfiguration live;
    // From here on restoring has something to compare with. The four settings changed above differ
    // from the defaults in live; the others match and give no warning.
    PLICfg = &live;
    std::unique_ptr<WatchedConfiguration> watched(RoundTrip<WatchedConfiguration>(stored));
    ASSERT_NE(watched, nullptr);
    // The order is that of the members, not of the SetParameter calls: Dialect was set first but
    // comes third. The boolean was given as yes and is reported as True.
    const std::vector<std::string> expected = {"Tabsize=3", "charset=char48", "Dialect=IBM_VISUAL_AGE_32",
                                          "RelaxedParsing=True"};
    EXPECT_EQ(watched->warnings, expected);
}

TEST_F(VAZConfiguration, ModuleProtocol) {
    EXPECT_EQ(GetDllVersion(), 20051018);
    // The entry hands out the address of the pointer, not its value, so a caller can see or
    // replace the singleton later.
    EXPECT_EQ(GetConfiguration(), &PLICfg);
    // Both entries are found under their undecorated names.
    void* self = dlopen(nullptr, RTLD_NOW);
    // Opening a null name gives a handle to the running program itself. The look-ups below succeed
    // only if both functions have C linkage and are exported to the dynamic symbol table.
    ASSERT_NE(self, nullptr);
    EXPECT_NE(dlsym(self, "GetDllVersion"), nullptr);
    EXPECT_NE(dlsym(self, "GetConfiguration"), nullptr);
    dlclose(self);
}

}  // namespace
