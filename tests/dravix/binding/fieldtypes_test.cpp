// The field and result types beyond int, bool and STRING: long long, double and std::string
// (parsing, printing, comparison), and a type of the program's own made known through a
// FIELDCONVERSION specialisation written outside the library. Each is also run through a
// column table, as a document uses it.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "dravix/binding/Declaration.h"
#include "dravix/binding/FieldConversion.h"
#include "dravix/engine/FixtureRegistry.h"
#include "dravix/fixtures/ColumnFixture.h"
#include "support/BindingTestSupport.h"
#include "support/FixtureCase.h"

namespace TYPESAMPLES {

// A length of the product's own, written "<millimetres>mm" in cells.
struct LENGTH {
    long long millimetres = 0;
};

}  // namespace TYPESAMPLES

// Specialised from outside the library, as a program does it.
template <>
struct DRAVIX::FIELDCONVERSION<TYPESAMPLES::LENGTH> {
    static const char* TypeText() { return "LENGTH"; }
    static const wchar_t* ParseTypeText() { return L"length in mm"; }
    static void Format(DRAVIX::STRING& aOut, const TYPESAMPLES::LENGTH& aValue) {
        FIELDCONVERSION<long long>::Format(aOut, aValue.millimetres);
        aOut += L"mm";
    }
    static bool Parse(TYPESAMPLES::LENGTH* aDestination, const DRAVIX::STRING& aText) {
        if (!aText.EndsWith("mm")) return false;
        return FIELDCONVERSION<long long>::Parse(&aDestination->millimetres, aText.Substring(0, aText.Length() - 2));
    }
    static int Hash(const TYPESAMPLES::LENGTH& aValue) { return static_cast<int>(aValue.millimetres); }
    static bool Equal(const TYPESAMPLES::LENGTH& aLeft, const TYPESAMPLES::LENGTH& aRight) {
        return aLeft.millimetres == aRight.millimetres;
    }
};

namespace TYPESAMPLES {

class ORDER : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(TYPESAMPLES, ORDER, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(double, price)
    FIT_FIELD(long long, count)
    FIT_FIELD(std::string, name)
    FIT_FIELD(LENGTH, length)
    FIT_TEST(double, total)
    FIT_TEST(long long, half)
    FIT_TEST(std::string, label)
    FIT_TEST(long long, bytes)
    FIT_TEST(LENGTH, twice)
    END_FIT_DECLARATION()

    double total() { return price * static_cast<double>(count); }
    long long half() { return count / 2; }
    std::string label() { return name + "!"; }
    long long bytes() { return static_cast<long long>(name.size()); }
    LENGTH twice() { return LENGTH{2 * length.millimetres}; }
};

}  // namespace TYPESAMPLES

namespace DRAVIX {
namespace {

using TESTING::CatchException;
using TESTING::ExpectParsing;
using TESTING::Narrow;
using TESTING::Wide;

REGISTERFIXTURECLASS<TYPESAMPLES::ORDER> registerOrder("TYPESAMPLES::ORDER", "samples.Order");

template <class T>
std::string Formatted(const T& aValue) {
    STRING text(L"stale");
    FIELDCONVERSION<T>::Format(text, aValue);
    return Narrow(text);
}

TEST(LongLongField, ParsesOneWholeIntegerOfSixtyFourBits) {
    ExpectParsing<long long>({{"99999999999", true, 99999999999LL},
                              {" -42 ", true, -42},
                              {"0x7fffffffffffffff", true, LLONG_MAX},
                              {"9223372036854775807", true, LLONG_MAX},
                              {"-9223372036854775808", true, LLONG_MIN},
                              {"010", true, 8},
                              {"9223372036854775808", false, 0},
                              {"-9223372036854775809", false, 0},
                              {"18446744073709551616", false, 0},
                              {"1,000", false, 0},
                              {"12.0", false, 0},
                              {"", false, 0}},
                             7);
    EXPECT_EQ("-9223372036854775808", Formatted<long long>(LLONG_MIN));
    EXPECT_EQ("99999999999", Formatted<long long>(99999999999LL));
}

TEST(DoubleField, ParsesOneWholeDecimalNumber) {
    const double infinity = std::numeric_limits<double>::infinity();
    ExpectParsing<double>({{"12.5", true, 12.5},     {" 12.5 ", true, 12.5},
                           {"-0.25", true, -0.25},   {"+3", true, 3},
                           {"1e3", true, 1000},      {"1E-3", true, 0.001},
                           {".5", true, 0.5},        {"5.", true, 5},
                           {"4e-320", true, 4e-320},  // subnormal, still a double
                           {"inf", true, infinity},  {"-Infinity", true, -infinity},
                           {"", false, 0},           {"1,5", false, 0},
                           {"12abc", false, 0},      {"1e", false, 0},
                           {"1 000", false, 0},      {"1e999", false, 0},  // too large for a double
                           {"1e-400", false, 0},                           // too small: it would read as zero
                           {"+-1", false, 0},        {"--1", false, 0},
                           {"0x10", false, 0},       {"\xC2\xBD", false, 0}},
                          7.0);
    double value = 0;
    EXPECT_TRUE(FIELDCONVERSION<double>::Parse(&value, STRING(L"NaN")));
    EXPECT_TRUE(std::isnan(value));
}

TEST(DoubleField, PrintsTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {1e6, "1000000"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {-2.0, "-2"},
        {0.0, "0"},
        {1e15, "1e+15"},
        {1e20, "1e+20"},
        {0.00001, "1e-05"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.text, Formatted(row.value));
        double back = 0;
        ASSERT_TRUE(FIELDCONVERSION<double>::Parse(&back, Wide(row.text))) << row.text;
        if (!std::isnan(row.value)) {
            EXPECT_EQ(row.value, back) << row.text;  // exactly, not nearly
        }
    }
}

TEST(DoubleField, EqualWithinRoundingNoiseOnly) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double fourAway = 0.3;
    for (int i = 0; i < 4; ++i) fourAway = std::nextafter(fourAway, 1.0);
    const struct {
        const char* what;
        double left, right;
        bool equal;
    } rows[] = {
        {"same", 12.5, 12.5, true},
        {"sum of tenths", 0.1 + 0.2, 0.3, true},
        {"four units in the last place", 0.3, fourAway, true},
        {"five units", 0.3, std::nextafter(fourAway, 1.0), false},
        {"a real difference", 12.4, 12.0, false},
        {"zeros of both signs", 0.0, -0.0, true},
        {"tiny against zero", 1e-300, 0.0, false},
        {"signs differ", 1e-320, -1e-320, false},
        {"NaN and NaN", nan, nan, true},
        {"NaN and a number", nan, 1.0, false},
        {"infinities", infinity, infinity, true},
        {"infinity and the largest double", infinity, DBL_MAX, false},
        {"opposite infinities", infinity, -infinity, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.equal, FIELDCONVERSION<double>::Equal(row.left, row.right)) << row.what;
        EXPECT_EQ(row.equal, FIELDCONVERSION<double>::Equal(row.right, row.left)) << row.what;
    }
}

TEST(StdStringField, HoldsTheDocumentsBytes) {
    // Documents are read as windows-1252, one character per byte: the UTF-8 bytes of "é" arrive
    // as two characters and become the same two bytes; byte 0x80 arrives as the euro sign.
    std::string value;
    ASSERT_TRUE(FIELDCONVERSION<std::string>::Parse(&value, STRING(L"caf\u00C3\u00A9 \u20AC")));
    EXPECT_EQ("caf\xC3\xA9 \x80", value);
    STRING back;
    FIELDCONVERSION<std::string>::Format(back, value);
    EXPECT_TRUE(back.IsEqual(L"caf\u00C3\u00A9 \u20AC"));
    ExpectParsing<std::string>({{"", true, ""}, {" padded  ", true, " padded  "}, {"error", true, "error"}}, "x");
    EXPECT_EQ(195, FIELDCONVERSION<std::string>::Hash("ab"));
}

TEST(FieldTypes, ReportTheirTypeTextsAndNameThemInParseFailures) {
    FITFIELD<long long> longField{RUNTIMEADAPTER()};
    FITFIELD<double> doubleField{RUNTIMEADAPTER()};
    FITFIELD<std::string> stringField{RUNTIMEADAPTER()};
    FITFIELD<TYPESAMPLES::LENGTH> lengthField{RUNTIMEADAPTER()};
    EXPECT_STREQ("signed long long", longField.GetType());
    EXPECT_STREQ("double", doubleField.GetType());
    EXPECT_STREQ("std::string", stringField.GetType());
    EXPECT_STREQ("LENGTH", lengthField.GetType());
    doubleField.SetName(STRING(L"price"));
    EXPECT_EQ(
        "Failed to parse a field:  expected type for field named \"price\" was:  double.  "
        "String that failed to parse to expected type was:  1,5",
        CatchException([&] { doubleField.WriteToFixtureVar(STRING(L"1,5")); }).Text());
    EXPECT_EQ(
        "Failed to parse a field:  expected type was:  long long.  "
        "String that failed to parse to expected type was:  1e3",
        CatchException([&] { longField.WriteToFixtureVar(STRING(L"1e3")); }).Text());
    EXPECT_EQ(
        "Failed to parse a field:  expected type was:  length in mm.  "
        "String that failed to parse to expected type was:  5 cm",
        CatchException([&] { lengthField.WriteToFixtureVar(STRING(L"5 cm")); }).Text());
}

// The types through a column table, as a document uses them: fields and tests of double, long
// long, std::string and LENGTH. The document and its marks are a golden case in documents/, in
// the form tests/dravix/fixtures/documents/README.md describes. 0.1 * 3 is 0.30000000000000004:
// rounding noise, so 0.3 is right. The UTF-8 name is five bytes. Fields that do not parse keep the
// previous row's values, shown in grey.
TEST(FieldTypesInAColumnTable, ParsePrintAndCompareAsTheCellsSay) {
    const std::filesystem::path folder = std::filesystem::path(DRAVIX_SOURCE_DIR) /
                                         "tests/dravix/binding/documents/FieldTypesInAColumnTable/"
                                         "ParsePrintAndCompareAsTheCellsSay";
    TESTING::TABLERUN run = TESTING::RunCase(folder);
    TESTING::ExpectCaseOutcome(folder, run);
    EXPECT_EQ(11, run.right);
    EXPECT_EQ(3, run.wrong);
    EXPECT_EQ(4, run.exceptions);
}

}  // namespace
}  // namespace DRAVIX
