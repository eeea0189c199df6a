// PICTURE scanning: validation, counts and the type node of each picture class.
#include "../VAZ/ProgramTestSupport.h"

#include "PliParse/Declarations/Picture.h"
#include "VAZ/Common/PLIConfiguration.h"
#include "baselib/ErrorTable.h"

#include <algorithm>

namespace {

// Counts message 5820 alone in the global table, so the result covers all scans since the last
// reset.
int BadPictureReports() {
    const auto& messages = ErrorTable->Messages();
    return int(std::count_if(messages.begin(), messages.end(),
                             [](const ReportedMessage& m) { return m.number == 5820; }));
}

struct PictureCase {
    const char* text;  // upper case, without quotes
    int reports;       // 5820 messages
    bool numeric;
    int digits, scale, length;
    int exponentDigits;
    int scaleFactor;
};

// A valid picture and its counts; a faulty one and its reports.
PictureCase Valid(const char* text, bool numeric, int digits, int scale, int length,
                  int exponentDigits = 0, int scaleFactor = 0) {
    return {text, 0, numeric, digits, scale, length, exponentDigits, scaleFactor};
}
// The zeros are placeholders: the scan test returns before it compares the counts of a faulty
// picture.
PictureCase Faulty(const char* text) { return {text, 1, false, 0, 0, 0, 0, 0}; }

// Lets GoogleTest show a parameter as its picture text instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PictureCase& c) { return out << "'" << c.text << "'"; }

class PliParsePictureScan : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override { ErrorTable->Reset(); }
    void TearDown() override { ErrorTable->Reset(); }
};

TEST_P(PliParsePictureScan, CountsAndValidates) {
    const PictureCase& c = GetParam();
    // The constructor does the whole scan and raises its messages, so the reports can be counted
    // right after it.
    const PictureScanner scan(String(c.text), FileCoordinate());
    EXPECT_EQ(BadPictureReports(), c.reports);
    if (c.reports) return;  // the counts of a faulty picture are whatever the scan reached
    EXPECT_EQ(scan.IsNumeric(), c.numeric);
    EXPECT_EQ(scan.Digits(), c.digits);
    EXPECT_EQ(scan.Scale(), c.scale);
    EXPECT_EQ(scan.Length(), c.length);
    EXPECT_EQ(scan.ExponentDigits(), c.exponentDigits);
    EXPECT_EQ(scan.ScaleFactor(), c.scaleFactor);
}

// Worked rows: "99V99" has 4 digits, 2 of them after the V, and length 4 because V takes no
// position. "ZZZ9.99" has scale 0, since the point is a character of the text and only V sets the
// scale. In "$$$9.99" the first $ is no digit, leaving 2 + 1 + 2 = 5 digits in 7 positions.
// "9V9KS99" counts 2 digits before the K and 2 in the exponent; its length 5 includes the S but
// neither V nor K. "(0)9V9" drops the repeated 9 and keeps one digit.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PliParsePictureScan,
    testing::Values(
        // text, numeric, digits, scale, length[, exponent digits, scale factor]
        Valid("99V99", true, 4, 2, 4), Valid("", true, 0, 0, 0),
        Valid("XX9A", false, 0, 0, 4), Valid("9X", false, 1, 0, 2),
        Faulty("X9V"), Faulty("AB"),
        Valid("(5)9", true, 5, 0, 5), Valid("(0)9V9", true, 1, 1, 1),
        Valid("( 3 )X", false, 0, 0, 3), Faulty("(3X"), Faulty("(2)Q"),
        Faulty("(99999)9"),
        Valid("ZZZ9.99", true, 6, 0, 7), Valid("ZZZV99", true, 5, 2, 5),
        Faulty("ZZ*9"), Valid("ZZY9", true, 4, 0, 4), Faulty("9Z"),
        Valid("999V99CR", true, 5, 2, 6), Valid("999DB", true, 3, 0, 4),
        Valid("S99S", true, 2, 0, 4), Faulty("+99-"), Faulty("99S9"),
        Faulty("S9I"), Valid("99T", true, 3, 0, 3), Faulty("9V9V"),
        // A drifting field: its first symbol is no digit position.
        Valid("$$$9.99", true, 5, 0, 7), Valid("SSS9V99", true, 5, 2, 6),
        Valid("+$$9", true, 2, 0, 4), Valid("$$V$$", true, 3, 2, 4),
        Valid("99E99", true, 2, 0, 5, 2), Faulty("99E9V9"),
        Valid("9V9KS99", true, 2, 1, 5, 2), Faulty("99EZZ*"),
        Valid("99F(2)", true, 2, 0, 2, 0, 2), Valid("99F(-2)", true, 2, 0, 2, 0, -2),
        Faulty("99F2"), Faulty("99F(2)9"),
        Valid("99-", true, 2, 0, 3), Faulty("99?")));

TEST(PliParsePicture, ExponentFaultIsReportedOnce) {
    ErrorTable->Reset();
    // "ZZ*" fails inside the exponent; "ZZ*9" then leaves the outer scan short
    // of its end. Both scans report at the picture: one fault, one message.
    const PictureScanner scan(String("99EZZ*9V"), FileCoordinate());
    EXPECT_EQ(BadPictureReports(), 1);
    ErrorTable->Reset();
}

TEST(PliParsePicture, CurrencySymbolComesFromTheSettings) {
    ASSERT_NE(PLICfg, nullptr);
    // The setting is global, so it is put back at the end; the checks in between are EXPECTs,
    // which do not leave the test early.
    const String saved = PLICfg->GetCurrency();
    PLICfg->SetCurrency(String("L"));
    const struct {
        const char* text;
        int reports;
    } cases[] = {{"LLL9.99", 0}, {"$$$9.99", 1}};
    // With L as the currency symbol, "LLL9.99" drifts as "$$$9.99" does in the table above, and
    // the $ itself becomes a fault.
    for (const auto& c : cases) {
        ErrorTable->Reset();
        const PictureScanner scan(String(c.text), FileCoordinate());
        EXPECT_EQ(BadPictureReports(), c.reports) << c.text;
    }
    PLICfg->SetCurrency(saved);
    ErrorTable->Reset();
}

TEST(PliParsePicture, OverlongTextIsRefusedWithoutOverrun) {
    ErrorTable->Reset();
    const PictureScanner fits(String(std::string(kMaxPictureText - 2, '9')), FileCoordinate());
    EXPECT_EQ(BadPictureReports(), 0);
    EXPECT_EQ(fits.Digits(), kMaxPictureText - 2);
    // One character more than the text that just fitted is refused. The table is not reset in
    // between, so the counts in this test add up.
    const PictureScanner tooLong(String(std::string(kMaxPictureText - 1, '9')), FileCoordinate());
    EXPECT_EQ(BadPictureReports(), 1);
    // Every exponent field is scanned as a picture of its own: nesting is bounded by the length.
    std::string nested = "9";
    while (int(nested.size()) + 4 <= kMaxPictureText) nested += "K9";
    // The braces matter: with parentheses, String(nested) could be read as a parameter and the
    // line would declare a function.
    const PictureScanner deep{String(nested), FileCoordinate()};
    // Still the one report from tooLong: the nested text stops at or below kMaxPictureText - 2
    // characters and adds none.
    EXPECT_EQ(BadPictureReports(), 1);
    // Each K takes no position, so only the nines count: "9K9K9" has 5 characters and length (5 +
    // 1) / 2 = 3.
    EXPECT_EQ(deep.Length(), int(nested.size() + 1) / 2);
    ErrorTable->Reset();
}

class PliParsePictureNode : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Clears the table after the base set-up, so a test starts with no messages from it.
        ErrorTable->Reset();
    }
    void TearDown() override {
        ErrorTable->Reset();
        ProgramTest::TearDown();
    }
    // The casts are unchecked: the reference must hold a CpliString whose Size is a CpliInt, so
    // callers test for null first.
    static int LengthOf(const TypeRef& type) {
        auto* string = static_cast<CpliString*>(type.Get());
        return static_cast<CpliInt*>(string->Size.Get())->Int;
    }
};

TEST_F(PliParsePictureNode, CarriesTheStringAndTheArithmeticView) {
    const struct {
        const char* written;
        bool numeric;
        int precision, scale, length;
    } cases[] = {
        {"'zz9v99'", true, 5, 2, 5},  // upper-cased before the scan
        {"'XX9A'", false, 0, 0, 4},
        {"''", true, 0, 0, 0},
        {"'X9V'", false, 0, 0, 2},  // faulty: built from what was counted
    };
    for (const auto& c : cases) {
        CpliPicture* picture = MakePicture(String(c.written), FileCoordinate());
        // The node keeps the text as written, quotes and lower case included, although the scan
        // works on upper case.
        EXPECT_EQ(Text(picture->Repr), c.written);
        ASSERT_TRUE(picture->StringType.Get()) << c.written;
        EXPECT_TRUE(picture->StringType.Get()->IsKindOf(CpliString::ClassMark()));
        EXPECT_EQ(static_cast<CpliString*>(picture->StringType.Get())->kind, CpliString::CHAR);
        EXPECT_EQ(LengthOf(picture->StringType), c.length) << c.written;
        auto* arithmetic = static_cast<CpliArithmetic*>(picture->ArithmeticType.Get());
        // The arithmetic view exists exactly for numeric pictures; character and faulty ones carry
        // the string type alone, and the loop then skips the precision checks.
        ASSERT_EQ(arithmetic != nullptr, c.numeric) << c.written;
        if (!arithmetic) continue;
        EXPECT_TRUE(arithmetic->decimal && arithmetic->fixed && arithmetic->real);
        EXPECT_EQ(arithmetic->precision, c.precision) << c.written;
        EXPECT_EQ(int(arithmetic->scale), c.scale) << c.written;
    }
}

// The two texts differ only in the case of the V, so both give 3 digits, scale 1 and length 3, and
// must lead to the same type nodes. The picture nodes themselves are not compared.
TEST_F(PliParsePictureNode, EqualPicturesShareTheirRegisteredTypes) {
    CpliPicture* a = MakePicture(String("'99V9'"), FileCoordinate());
    CpliPicture* b = MakePicture(String("'99v9'"), FileCoordinate());
    EXPECT_EQ(a->ArithmeticType, b->ArithmeticType);
    EXPECT_EQ(a->StringType, b->StringType);
}

}  // namespace
