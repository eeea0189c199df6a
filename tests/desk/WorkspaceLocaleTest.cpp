// The workspace locale against the user's: the start-up's compatibility
// test and the warning that comes once per workspace locale.
#include "frontend/desk/startup/WorkspaceLocale.h"
#include "workspace/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkspaceLocaleTest, DefaultLocalesAreCompatibleUnlessTwoFlaggedCharacterSetsDiffer) {
    struct Case {
        LocaleDetails user, system;
        bool compatible;
    };
    const std::vector<Case> cases = {
        {{"English", false, 0}, {"English", false, 0}, true},
        {{"Russian", false, 204}, {"Greek", false, 161}, true},   // neither flagged
        {{"Japanese", true, 128}, {"Russian", false, 204}, false},
        {{"Russian", false, 204}, {"Japanese", true, 128}, false},
        {{"English", false, 0}, {"Japanese", true, 128}, true},   // user character set 0
        {{"Japanese", true, 128}, {"Japanese", true, 128}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalesCompatible(c.user, c.system), c.compatible) << c.user.name.toStdString() << " "
                                                                     << c.system.name.toStdString();
    EXPECT_TRUE(DetailsOfLocale(1041).flag);
    EXPECT_EQ(DetailsOfLocale(1049).charSet, 204);
    EXPECT_TRUE(DetailsOfLocale(12345).name.isEmpty());
}

TEST(WorkspaceLocaleTest, TheEncodingWarningComesOncePerWorkspaceLocale) {
    StringTable strings;
    std::string error;
    ASSERT_TRUE(strings.Load(std::string(ZIVO_DATA_DIR) + "/strings/startup.txt", error)) << error;
    const LocaleDetails english = DetailsOfLocale(1033);
    EncodingCheck check;
    const QString warning = check.Check(1041, english, strings);
    EXPECT_TRUE(warning.startsWith("The Object System Encoding (Japanese (Japan)) specified"));
    EXPECT_TRUE(warning.contains("does not match the language (English (United States)) for your locale."));
    EXPECT_TRUE(check.Check(1041, english, strings).isEmpty());  // the same locale again: nothing
    EXPECT_TRUE(check.Check(1033, english, strings).isEmpty());  // a matching one
    check.Forget();
    EXPECT_FALSE(check.Check(1042, english, strings).isEmpty());
    check.Remember(1041);
    EXPECT_TRUE(check.Check(1041, english, strings).isEmpty());
    // A Cyrillic user, or a user locale without a name, is never warned.
    check.Forget();
    EXPECT_TRUE(check.Check(1041, DetailsOfLocale(1049), strings).isEmpty());
    check.Forget();
    EXPECT_TRUE(check.Check(1041, LocaleDetails{}, strings).isEmpty());
}

}  // namespace
