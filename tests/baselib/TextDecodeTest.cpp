#include "baselib/TextDecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

TEST(BaselibTextDecode, Utf8OrElseTheWholeFileAsWindows1252) {
    using E = SourceEncoding;
    struct Case { std::string bytes; std::u16string text; E used; };
    const Case cases[] = {
        {"", u"", E::Utf8},
        {"a = b;\n", u"a = b;\n", E::Utf8},
        {"\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF", E::Utf8},            // BOM dropped
        {"abcdefghij\xE6\xBC\xA2klmnopqrstu", u"abcdefghij\u6F22klmnopqrstu", E::Utf8},
        {"\xF0\x9F\x98\x80", u"\U0001F600", E::Utf8},
        {"caf\xE9 \x80", u"caf\u00E9 \u20AC", E::Windows1252},
        {"\xC3\xBC ok \xFC", u"\u00C3\u00BC ok \u00FC", E::Windows1252},          // one bad byte decides
        {"\xC0\xAF", u"\u00C0\u00AF", E::Windows1252},                             // overlong
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC", E::Windows1252},                   // surrogate
        {"\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC", E::Windows1252},         // above U+10FFFF
        {"x\xE6\xBC", u"x\u00E6\u00BC", E::Windows1252},                           // truncated
        {"\x81\x8D\x9D\x9F", u"\u0081\u008D\u009D\u0178", E::Windows1252},
        {"\x0E\xE6\xBC\xA2\x0F", u"\x0E\u6F22\x0F", E::Utf8},                      // shift codes stay
    };
    for (const Case& c : cases) {
        E used = E::Auto;
        EXPECT_EQ(DecodeSourceText(c.bytes, E::Auto, &used).u16(), c.text) << c.bytes;
        EXPECT_EQ(used, c.used) << c.bytes;
        // Appending into a reserved buffer: what it held stays, also when the
        // UTF-8 attempt is dropped for Windows-1252.
        std::u16string out = u"held:";
        out.reserve(out.size() + c.bytes.size());
        DecodeSourceUnits(c.bytes, out);
        EXPECT_EQ(out, u"held:" + c.text) << c.bytes;
    }
}

// The compact form holds the same units as the full decoding, one byte
// each exactly when every unit is below 0x100.
TEST(BaselibTextDecode, CompactFormKeepsTheUnitsOfTheFullDecoding) {
    struct Case { std::string bytes; bool narrow; };
    const Case cases[] = {
        {"", true},
        {"a = b;\r\n", true},
        {"\xEF\xBB\xBF" "ascii after a BOM", true},
        {"\xEF\xBB\xBF" "gr\xC3\xBC\xC3\x9F \xC2\xAC= x", true},   // UTF-8 within Latin-1
        {"\xC2\xAC\xC3\xBF", true},                                  // the last Latin-1 unit
        {"caf\xE9 \xAC", true},                                        // Windows-1252 that is Latin-1
        {"\x81\x8D\x8F\x90\x9D", true},                                 // unassigned: their own code
        {"\xEF\xBB\xBF" "caf\xE9", true},                              // bad UTF-8 after a BOM
        {"caf\xE9 \x80", false},                                       // the euro sign
        {"\xC4\x80", false},                                          // U+0100
        {"abcdefghij\xE6\xBC\xA2klm", false},
        {"\xF0\x9F\x98\x80", false},
    };
    for (const Case& c : cases) {
        std::u16string full;
        DecodeSourceUnits(c.bytes, full);
        const CompactSourceText compact = DecodeSourceCompact(c.bytes);
        EXPECT_EQ(compact.narrow, c.narrow) << c.bytes;
        std::u16string units = compact.wideUnits;
        if (compact.narrow) {
            EXPECT_TRUE(units.empty()) << c.bytes;
            for (char b : compact.narrowUnits) units.push_back(char16_t(static_cast<unsigned char>(b)));
        }
        EXPECT_EQ(units, full) << c.bytes;
    }
}

TEST(BaselibTextDecode, ConfiguredEncodingIsTakenAsItIs) {
    EXPECT_EQ(DecodeSourceText("a\xFF\xC3\xBC", SourceEncoding::Utf8).u16(), std::u16string(u"a\uFFFD\u00FC"));
    EXPECT_EQ(DecodeSourceText("\xC3\xBC", SourceEncoding::Windows1252).u16(), std::u16string(u"\u00C3\u00BC"));
    std::u16string out = u"keep:";
    EXPECT_FALSE(DecodeUtf8("ok\xFF", out));
    EXPECT_TRUE(DecodeUtf8("\xC3\xBC", out));
    EXPECT_EQ(out.substr(0, 5), u"keep:");   // decoding appends
}

TEST(BaselibTextDecode, EveryLineEndEndsOneLine) {
    struct Case { std::u16string text; std::vector<String> lines; };
    const Case cases[] = {
        {u"", {}},
        {u"a", {"a"}},
        {u"a\nb", {"a", "b"}},
        {u"a\nb\n", {"a", "b"}},
        {u"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {u"\n", {""}},
        {u"\r\n\r\n", {"", ""}},
        {u"\n\r", {"", ""}},        // LF then CR: two ends
        {u"x\r\r\ny", {"x", "", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitSourceLines(String(c.text)), c.lines) << String(c.text).ToConstChar();

    const std::u16string text = u"ab\r\n\u6F22c\rd";
    const std::vector<SourceLine> expected = {{0, 2}, {4, 2}, {7, 1}};
    EXPECT_EQ(FindSourceLines(text), expected);
    EXPECT_EQ(LineText(text, expected[1]), u"\u6F22c");
}

TEST(BaselibTextDecode, ReadSourceFileDecodesTheFile) {
    const std::string path = testing::TempDir() + "zivo_text_decode.pli";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("DCL A CHAR(3) INIT('\xE9t\xE9');\r\n", f);
    std::fclose(f);

    String text;
    SourceEncoding used = SourceEncoding::Auto;
    ASSERT_TRUE(ReadSourceFile(path, text, SourceEncoding::Auto, &used));
    EXPECT_EQ(text.u16(), std::u16string(u"DCL A CHAR(3) INIT('\u00E9t\u00E9');\r\n"));
    EXPECT_EQ(used, SourceEncoding::Windows1252);
    std::remove(path.c_str());

    text = String("stale");
    EXPECT_FALSE(ReadSourceFile(path, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(ReadSourceFile(testing::TempDir(), text));   // a folder is no file
}

// A source copy as registration stores it (UTF-8, or the single-byte code
// page a plain or EBCDIC source was converted into) reads as the source
// editor shows it: "IF A ¬= B" keeps its not sign whichever form it has.
TEST(BaselibTextDecode, SourceCopiesReadAsTheEditorShowsThem) {
    struct Case {
        const char* bytes;
        SourceEncoding codePage;
        bool ok;
        std::u16string units;
        SourceEncoding used;
        bool byteOrderMark;
    };
    const Case cases[] = {
        {"IF A \xAC= B; /* \xA7 caf\xE9 */", SourceEncoding::Auto, true, u"IF A \u00AC= B; /* \u00A7 caf\u00E9 */",
         SourceEncoding::Windows1252, false},
        {"IF A \xC2\xAC= B;", SourceEncoding::Auto, true, u"IF A \u00AC= B;", SourceEncoding::Utf8, false},
        {"\xEF\xBB\xBFIF A \xC2\xAC= B;", SourceEncoding::Auto, true, u"IF A \u00AC= B;", SourceEncoding::Utf8, true},
        // A second byte order mark is text, not a mark.
        {"\xEF\xBB\xBF\xEF\xBB\xBFX", SourceEncoding::Auto, true, u"\uFEFFX", SourceEncoding::Utf8, true},
        {"\xEF\xBB\xBF\x80", SourceEncoding::Auto, true, u"\u20AC", SourceEncoding::Windows1252, true},
        {"A\xC2\xAC", SourceEncoding::Windows1252, true, u"A\u00C2\u00AC", SourceEncoding::Windows1252, false},
        {"A\xAC", SourceEncoding::Utf8, false, u"", SourceEncoding::Utf8, false},
        {"", SourceEncoding::Auto, true, u"", SourceEncoding::Utf8, false},
    };
    for (const Case& c : cases) {
        SourceCopyText copy;
        copy.units = u"stale";
        EXPECT_EQ(DecodeSourceCopy(c.bytes, c.codePage, copy), c.ok) << c.bytes;
        EXPECT_EQ(copy.units, c.units) << c.bytes;
        EXPECT_EQ(copy.encoding, c.used) << c.bytes;
        EXPECT_EQ(copy.byteOrderMark, c.byteOrderMark) << c.bytes;
    }

    const std::string path = testing::TempDir() + "zivo_source_copy.pli";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("IF A \xAC= B;\r\n", f);
    std::fclose(f);
    SourceCopyText copy;
    std::string error;
    ASSERT_TRUE(ReadSourceCopy(path, SourceEncoding::Auto, copy, error)) << error;
    EXPECT_EQ(copy.units, u"IF A \u00AC= B;\r\n");
    EXPECT_FALSE(ReadSourceCopy(path, SourceEncoding::Utf8, copy, error));
    EXPECT_FALSE(error.empty());
    std::remove(path.c_str());
    EXPECT_FALSE(ReadSourceCopy(path, SourceEncoding::Auto, copy, error));
    EXPECT_FALSE(ReadSourceCopy(testing::TempDir(), SourceEncoding::Auto, copy, error));
    EXPECT_EQ(error, "it is not a regular file");
    // A FIFO is refused without waiting for a writer.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(ReadSourceCopy(path, SourceEncoding::Auto, copy, error));
    EXPECT_EQ(error, "it is not a regular file");
    std::remove(path.c_str());
}

// Every byte comes back as it was read; a character the code page has no
// byte for stops the encoding.
TEST(BaselibTextDecode, Windows1252EncodingGivesEveryByteBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    std::u16string units;
    DecodeWindows1252(all, units);
    std::string bytes;
    ASSERT_TRUE(EncodeWindows1252(units, bytes));
    EXPECT_EQ(bytes, all);

    for (const std::u16string_view unrepresentable : {u"A\u0100", u"\u2603", u"\uFFFD"}) {
        std::string partial;
        EXPECT_FALSE(EncodeWindows1252(unrepresentable, partial));
    }
}
