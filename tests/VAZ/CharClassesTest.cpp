/*
 * Characters are classified without regard to their width, escapes in the sign settings are
 * decoded, and the sets of OR and NOT signs are built or learned from them. The sign sets are
 * shared state that inittranslation rebuilds from the configuration PLICfg points to, so a test
 * sets its parameters first, calls inittranslation next and queries the signs last. The fixture
 * swaps in a configuration of its own for that. The preprocessor settings are a second piece of
 * shared state, which their test saves and puts back.
 */
#include "VAZ/Common/CharClasses.h"

#include "VAZ/Common/PLIConfiguration.h"

#include <gtest/gtest.h>

namespace {

constexpr char16_t kFullWidthBar = 0xFF5C;
constexpr char16_t kFullWidthNot = 0xFFE2;
constexpr char16_t kIdeographicSpace = 0x3000;

TEST(VAZCharClasses, PredicatesTreatBothWidthsAlike) {
    struct Case {
        char16_t ch;
        bool ident, blank, tab;
    };
    // The control characters 0x000E and 0x000F count as identifier characters, while a digit such
    // as 9 falls in none of the three classes. Blank and tab are separate classes: a tab is not a
    // blank.
    const Case cases[] = {
        {u'A', true, false, false},    {0xFF21 /* Ａ */, true, false, false},
        {u'_', true, false, false},    {0xFF3F, true, false, false},
        {u'#', true, false, false},    {0xFF03, true, false, false},
        {u'@', true, false, false},    {0xFF20, true, false, false},
        {u'$', true, false, false},    {0xFF04, true, false, false},
        {0x000E, true, false, false},  {0x000F, true, false, false},
        {u'-', false, false, false},   {0xFF0D, false, false, false},
        {u' ', false, true, false},    {kIdeographicSpace, false, true, false},
        {u'\t', false, false, true},   {u'9', false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MBCS::IsIdentChar(c.ch), c.ident) << std::hex << unsigned(c.ch);
        EXPECT_EQ(MBCS::IsBlank(c.ch), c.blank) << std::hex << unsigned(c.ch);
        EXPECT_EQ(MBCS::IsTab(c.ch), c.tab) << std::hex << unsigned(c.ch);
    }
    EXPECT_TRUE(MBCS::SameChar(u'|', kFullWidthBar));
    EXPECT_TRUE(MBCS::SameChar(0x00AC, kFullWidthNot));
    EXPECT_TRUE(MBCS::SameChar(u'\'', 0xFF07));
    EXPECT_FALSE(MBCS::SameChar(u'|', u'!'));
    // Full-width forms lie 0xFEE0 above their ASCII partners, so 0xFF21 becomes 0x41, the letter
    // A.
    EXPECT_EQ(MBCS::ToSBCSChar(0xFF21), unsigned(u'A'));
    EXPECT_EQ(MBCS::ToUpper(u'q'), u'Q');
    // The first byte becomes the high half: 0x82 and 0xA0 give 0x82A0.
    EXPECT_EQ(MBCS::MakeDBCSChar(0x82, 0xA0), 0x82A0);
}

TEST(VAZCharClasses, SettingsDecodeBackslashEscapes) {
    // The digits after a backslash are a decimal character code, not octal as in C: \124 is the
    // bar and \172 is U+00AC, with the following z kept as text. A backslash before another
    // character yields that character, one at the end disappears, and 99999, too large for 16
    // bits, yields nothing.
    const std::pair<const char*, std::u16string> cases[] = {
        {"#@$", u"#@$"},          {"\\124\\33", u"|!"},    {"ab\\", u"ab"},
        {"\\\\", u"\\"},          {"\\x", u"x"},           {"\\172z", u"\u00ACz"},
        {"\\99999", u""},         {"", u""},
    };
    for (const auto& [raw, decoded] : cases) {
        EXPECT_EQ(DecodeCharSetting(String(raw)), String(decoded)) << raw;
    }
}

class VAZSignSets : public ::testing::Test {
protected:
    // The sign sets are not rebuilt here, so a test that depends on them has to call
    // inittranslation itself.
    void SetUp() override {
        saved_ = PLICfg;
        PLICfg = &config_;
    }
    void TearDown() override {
        PLICfg = saved_;
        // The pointer is put back before this call, so the sets are rebuilt from the former
        // configuration and not from config_, which is about to be destroyed.
        inittranslation();
    }
    PLIConfiguration config_;
    PLIConfiguration* saved_ = nullptr;
};

TEST_F(VAZSignSets, AutodetectLearnsSignsFromTheSource) {
    ASSERT_TRUE(inittranslation());
    EXPECT_FALSE(CfgOr(u'|'));
    AddToCfgOr(u'|');
    EXPECT_TRUE(CfgOr(u'|'));
    EXPECT_TRUE(CfgOr(kFullWidthBar));
    // The full-width bar is the same sign as the one already learned, so neither this call nor the
    // repeated one lengthens the representation: it stays a single bar.
    AddToCfgOr(kFullWidthBar);
    AddToCfgOr(u'|');
    EXPECT_EQ(CfgCurrentOrRepr(), "|");
    AddToCfgNot(kFullWidthNot);
    EXPECT_TRUE(CfgNot(0x00AC));
    // The caret is the default NOT setting, yet under autodetection it does not count until it has
    // been added.
    EXPECT_FALSE(CfgNot(u'^'));

    // A new run forgets what was learned.
    inittranslation();
    EXPECT_TRUE(CfgCurrentOrRepr().isEmpty());
    EXPECT_TRUE(CfgCurrentNotRepr().isEmpty());
}

TEST_F(VAZSignSets, ConfiguredSignsAreDecodedOnce) {
    ASSERT_TRUE(config_.SetParameter("BoolOpAutodetect=no"));
    ASSERT_TRUE(config_.SetParameter("Or=\\124\\33"));
    ASSERT_TRUE(config_.SetParameter("Not=\\\\"));
    // The NOT setting holds two backslashes, which decode to one. Decoding that one again would
    // drop it as a trailing backslash and leave an empty setting, so the second call further down
    // would reveal repeated decoding.
    inittranslation();
    EXPECT_EQ(CfgCurrentOrRepr(), "|!");
    EXPECT_TRUE(CfgOr(u'!'));
    EXPECT_TRUE(CfgOr(kFullWidthBar));
    EXPECT_EQ(config_.GetNot(), "\\");
    EXPECT_EQ(CfgNotRepr(), "\\");

    // A second call leaves decoded values alone; a value set since is decoded.
    inittranslation();
    EXPECT_EQ(config_.GetNot(), "\\");
    EXPECT_EQ(config_.GetOr(), "|!");
    ASSERT_TRUE(config_.SetParameter("Or=\\33"));
    inittranslation();
    EXPECT_EQ(CfgCurrentOrRepr(), "!");
    EXPECT_EQ(CfgOrRepr(), "!");
    // The concatenation sign is the OR sign doubled.
    EXPECT_EQ(CfgConcatRepr(), "!!");
}

TEST_F(VAZSignSets, RepresentationsFollowTheConfiguredSettings) {
    // No inittranslation has run in this test yet, so the representations come straight from the
    // default settings.
    EXPECT_EQ(CfgOrRepr(), "|");
    EXPECT_EQ(CfgNotRepr(), "^");
    EXPECT_EQ(CfgConcatRepr(), "||");
    PLICfg = nullptr;  // before the load routine: the defaults
    EXPECT_EQ(CfgConcatRepr(), "||");
    EXPECT_TRUE(inittranslation());
}

TEST(VAZCharClasses, PreprocessorSettingsCopyEverySetting) {
    const DidAzivoConfiguration defaults;
    EXPECT_EQ(defaults.newlineCount, 0);
    EXPECT_FALSE(defaults.graphicsEnabled);
    EXPECT_EQ(defaults.orCandidateCount, 3);
    EXPECT_EQ(defaults.notCandidates[4], 0xAC);
    EXPECT_TRUE(defaults.includeDirectories.empty());

    DidAzivoConfiguration mine;
    mine.SetNewlines(u"\r\n");
    mine.leftGraphic = 0x0E;
    mine.graphicsEnabled = true;
    mine.includeDirectories.Push(String("inc"));
    mine.inputFiles.Push(String("prog.pli"));
    // This must be a copy taken before SetConf, as the settings it replaces are restored from it
    // at the end.
    const DidAzivoConfiguration saved = Conf();
    SetConf(mine);
    EXPECT_EQ(Conf().newlineCount, 2);
    // The two newline characters are followed by a terminating zero, which must survive the copy.
    EXPECT_EQ(Conf().newlines.c_str()[2], 0);
    EXPECT_EQ(Conf().leftGraphic, 0x0E);
    EXPECT_TRUE(Conf().graphicsEnabled);
    EXPECT_EQ(Conf().includeDirectories.Top(), "inc");
    EXPECT_EQ(Conf().inputFiles.Count(), 1);
    SetConf(saved);
    EXPECT_TRUE(Conf().inputFiles.empty());
}

}  // namespace
