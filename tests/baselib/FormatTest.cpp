/*
 * Checks two ways of building text: Format, which reads printf-like specifiers, and
 * SubstituteArgs, which fills numbered places. Each test is a table whose String results are
 * compared with UTF-8 literals. The Format tables hold texts formatted while the table is built,
 * whereas the last one keeps the template and calls SubstituteArgs in its loop. The second table
 * covers arguments that do not fit their specifiers, in type or in number, and specifiers that are
 * not known.
 */
#include "baselib/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

TEST(BaselibFormat, SpecifiersFormatTheirArguments) {
    const String name(u"\u6F22x");
    struct Case { String got; const char* expected; };
    // The size of an integer comes from the argument, not the specifier: LLONG_MIN prints in full
    // under a plain %d. A width counts the sign, so -42 under %05d gives -0042, five characters.
    const Case cases[] = {
        {Format("Coords:(%d,%u,%u)-(%d,%u,%u),Repr:%s,Id:%d", 1, 2u, 3u, 4, 5u, 6u, name, 7),
         "Coords:(1,2,3)-(4,5,6),Repr:\xE6\xBC\xA2x,Id:7"},
        {Format("%i|%ld|%lld|%hd", -5, 6L, -7LL, short(8)), "-5|6|-7|8"},
        {Format("%x %X %#x %o %#o", 255, 255u, 255, 8, 8), "ff FF 0xff 10 010"},
        {Format("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 42, 42), "[   42][42   ][-0042][+42][ 42]"},
        {Format("%02u %.3d", 7u, 5), "07 005"},
        {Format("[%6s][%-4s][%.2s]", "ab", "ab", "abc"), "[    ab][ab  ][ab]"},
        {Format("%c%c%c", 'A', u'\u6F22', 0x1F600), "A\xE6\xBC\xA2\xF0\x9F\x98\x80"},
        {Format("%s %s %s", std::string("std"), std::u16string(u"u16"), u"lit"), "std u16 lit"},
        {Format("%.2f %g %e", 3.14159, 0.5, 1.0), "3.14 0.5 1.000000e+00"},
        {Format("%d%% done", 50), "50% done"},
        {Format("no arguments"), "no arguments"},
        {Format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {Format("%d %d", INT_MIN, LLONG_MIN), "-2147483648 -9223372036854775808"},
        {Format("%d", true), "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.ToConstChar(), c.expected);
}

TEST(BaselibFormat, MismatchedArgumentsFormatSanely) {
    struct Case { String got; const char* expected; };
    // The bits are read in the argument's own width: 4294967295 under %d is -1 as a 32-bit value
    // but stays 4294967295 as a 64-bit one. A short is widened to int first, so short(-1) under %u
    // gives 4294967295 and not 65535.
    const Case cases[] = {
        {Format("%u %x", -1, -1), "4294967295 ffffffff"},          // two's complement in its own width
        {Format("%u|%d", short(-1), (unsigned char)200), "4294967295|200"},   // promoted as in C
        {Format("%d", 4294967295u), "-1"},                          // as C reads it
        {Format("%d", 4294967295ULL), "4294967295"},
        {Format("%d|%s", "text", 12), "text|12"},                   // texts stay texts, numbers print
        {Format("%s|%s", 2.5, u'z'), "2.5|z"},
        {Format("%d|%f", 2.9, 3), "2|3.000000"},
        {Format("%d and %s", 1), "1 and "},                         // missing argument: nothing
        {Format("%d", 1, 2, 3), "1"},                               // extra arguments ignored
        {Format("%q %y 100%", 1), "%q %y 100%"},                    // unknown specifiers stay
        {Format("%*d", 1), "%*d"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.ToConstChar(), c.expected);
}

TEST(BaselibFormat, SubstituteArgsFillsNumberedArguments) {
    struct Case { const char* text; std::vector<String> args; const char* expected; };
    // Numbers count from 1, so %0 is plain text. With the single argument a, %12 gives an empty
    // text; reading it as %1 and a literal 2 would give a2.
    const Case cases[] = {
        {"%1 is not declared in %2.", {"X", "P"}, "X is not declared in P."},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1 and %2", {"only"}, "only and "},                       // missing: empty
        {"just %1", {"one", "two", "three"}, "just one"},           // extra: ignored
        {"100%% of %1", {"x"}, "100% of x"},
        {"100% sure, %0, %x", {"x"}, "100% sure, %0, %x"},          // other '%' stay
        {"%1%1", {"ab"}, "abab"},
        {"%12", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "twelve"}, "twelve"},
        {"%12", {"a"}, ""},                                         // two digits are one number
        {"%1", {"%2"}, "%2"},                                       // arguments are not scanned again
        {"end %", {}, "end %"},
    };
    for (const Case& c : cases) EXPECT_EQ(SubstituteArgs(String(c.text), c.args), c.expected) << c.text;
}
