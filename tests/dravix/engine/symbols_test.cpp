// The run's symbols: names, and the replacement of "$name" in a cell's text.
#include "dravix/engine/Symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace DRAVIX {
namespace {

// Checks which texts are symbol names and how "$name" in a text is replaced by the value set for
// it. Substitute gives two texts in one call, one with the values put in and one that shows each
// symbol beside its value, and returns whether it replaced anything. Text copies a STRING by its
// length so that results can be compared.
std::wstring Text(const STRING& aText) {
    return std::wstring(aText.GetBuffer(), static_cast<size_t>(aText.Length()));
}

TEST(Symbols, NamesAreALetterThenLettersDigitsOrUnderscores) {
    const struct {
        const wchar_t* text;
        bool name;
    } kCases[] = {
        {L"a", true},   {L"total_2", true}, {L"Z9", true},   {L"", false},       {L"2a", false},
        {L"_a", false}, {L"a-b", false},    {L"a b", false}, {L"\u00e9", false},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(SYMBOLS::IsName(STRING(row.text)), row.name) << std::wstring(row.text).size();
    }
}

TEST(Symbols, ReplacesDefinedNamesAndLeavesTheRest) {
    SYMBOLS symbols;
    symbols.Set(STRING(L"who"), STRING(L"zoe"));
    symbols.Set(STRING(L"n"), STRING(L"3"));
    // Set a second time: the rows below expect 4, so the later value wins.
    symbols.Set(STRING(L"n"), STRING(L"4"));
    const struct {
        const wchar_t* text;
        const wchar_t* replaced;  // null: nothing is replaced
        const wchar_t* shown;
    } kCases[] = {
        {L"$who", L"zoe", L"$who->[zoe]"},
        {L"Dear $who, $n items", L"Dear zoe, 4 items", L"Dear $who->[zoe], $n->[4] items"},
        {L"$5.00 and $nobody", nullptr, nullptr},        // not a name; not defined
        {L"$whom", nullptr, nullptr},                    // the longest name counts
        {L"$who$n$", L"zoe4$", L"$who->[zoe]$n->[4]$"},  // side by side, a lone "$" at the end
        {L"$$who", L"$zoe", L"$$who->[zoe]"},
        {L"no symbols", nullptr, nullptr},
    };
    for (const auto& row : kCases) {
        STRING replaced;
        STRING shown;
        const bool any = symbols.Substitute(STRING(row.text), replaced, shown);
        EXPECT_EQ(any, row.replaced != nullptr) << Text(STRING(row.text));
        // When nothing is replaced, both results still hold the input text and are not left empty.
        EXPECT_EQ(Text(replaced), row.replaced != nullptr ? row.replaced : row.text);
        EXPECT_EQ(Text(shown), row.shown != nullptr ? row.shown : row.text);
    }
    // Storing is shown with the arrow turned round, "<-", where a replacement shows "->". No
    // SYMBOLS object is needed for it.
    EXPECT_EQ(Text(SYMBOLS::StoredText(STRING(L"x"), STRING(L"1.5"))), L"$x<-[1.5]");
    EXPECT_EQ(symbols.Find(STRING(L"nobody")), nullptr);
}

}  // namespace
}  // namespace DRAVIX
