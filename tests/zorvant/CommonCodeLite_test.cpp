#include "zorvant/CommonCodeLite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitRow {
    // Becomes part of the test's name, so it must be unique and free of blanks and punctuation.
    const char* label;
    std::string text;
    std::string delimiter;
    // Counts from 1, and the character there is included: 3 in "a,b,c" starts at "b". -1 starts at
    // the beginning, and a start past the end leaves one empty piece.
    int startPos;
    // Also counts from 1, but the character there is left out: 3 to 5 in "abcdef" gives "cd". -1
    // means the end of the text, as does 50 in a text of three characters.
    int endPos;
    // Drops the text up to and including the first delimiter, so "x=1,y" gives "y". Without a
    // delimiter nothing is dropped: "abc" stays "abc".
    bool skipFirst;
    bool caseSensitive;
    // Text without the delimiter then gives no pieces instead of one. The delimiter that skipFirst
    // removes still counts, so "a," with both flags gives one empty piece.
    bool requireDelimiter;
    std::vector<std::string> pieces;
};

class GetDelimitedValues : public testing::TestWithParam<SplitRow> {};

TEST_P(GetDelimitedValues, SplitsAsTheFlagsSay) {
    const SplitRow& row = GetParam();
    EXPECT_EQ(ZQCommonCodeLite::GetDelimitedValues(row.text, row.delimiter, row.startPos, row.endPos, row.skipFirst,
                                                   row.caseSensitive, row.requireDelimiter),
              row.pieces);
}

using Pieces = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Cases, GetDelimitedValues,
    testing::Values(
        SplitRow{"Plain", "a,b,c", ",", -1, -1, false, true, false, Pieces{"a", "b", "c"}},
        SplitRow{"AdjacentDelimiters", "a,,b", ",", -1, -1, false, true, false, Pieces{"a", "", "b"}},
        SplitRow{"DelimiterAtEnd", "a,b,", ",", -1, -1, false, true, false, Pieces{"a", "b", ""}},
        SplitRow{"DelimiterAtStart", ",a", ",", -1, -1, false, true, false, Pieces{"", "a"}},
        SplitRow{"NoDelimiter", "abc", ",", -1, -1, false, true, false, Pieces{"abc"}},
        SplitRow{"NoDelimiterRequired", "abc", ",", -1, -1, false, true, true, Pieces{}},
        SplitRow{"EmptyText", "", ",", -1, -1, false, true, false, Pieces{""}},
        SplitRow{"EmptyTextRequired", "", ",", -1, -1, false, true, true, Pieces{}},
        SplitRow{"SkipFirst", "x=1,y", ",", -1, -1, true, true, false, Pieces{"y"}},
        SplitRow{"SkipFirstWithoutDelimiter", "abc", ",", -1, -1, true, true, false, Pieces{"abc"}},
        SplitRow{"SkipFirstLeavesEmptyPiece", "a,", ",", -1, -1, true, true, false, Pieces{""}},
        SplitRow{"SkipFirstLeavesEmptyPieceRequired", "a,", ",", -1, -1, true, true, true, Pieces{""}},
        SplitRow{"SkipFirstThenSplit", "h:a,b", ":", -1, -1, true, true, false, Pieces{"a,b"}},
        SplitRow{"CaseSensitive", "aXbxc", "x", -1, -1, false, true, false, Pieces{"aXb", "c"}},
        SplitRow{"CaseInsensitive", "aXbxc", "x", -1, -1, false, false, false, Pieces{"a", "b", "c"}},
        SplitRow{"CaseInsensitiveUpperDelimiter", "aXbxc", "X", -1, -1, false, false, false, Pieces{"a", "b", "c"}},
        // windows-1252 capitals fold too: E acute (0xC9) against e acute (0xE9).
        SplitRow{"CaseInsensitiveEightBit",
                 "a\xc9"
                 "b\xe9"
                 "c",
                 "\xe9", -1, -1, false, false, false, Pieces{"a", "b", "c"}},
        SplitRow{"LongDelimiter", "a::b", "::", -1, -1, false, true, false, Pieces{"a", "b"}},
        SplitRow{"OverlappingDelimiter", "a:::b", "::", -1, -1, false, true, false, Pieces{"a", ":b"}},
        SplitRow{"StartAndEnd", "abcdef", ",", 3, 5, false, true, false, Pieces{"cd"}},
        SplitRow{"StartOnly", "a,b,c", ",", 3, -1, false, true, false, Pieces{"b", "c"}},
        SplitRow{"EndOnly", "a,b,c", ",", -1, 4, false, true, false, Pieces{"a", "b"}},
        SplitRow{"PositionOneMeansWhole", "a,b", ",", 1, 1, false, true, false, Pieces{"a", "b"}},
        SplitRow{"EndBeyondText", "a,b", ",", -1, 50, false, true, false, Pieces{"a", "b"}},
        SplitRow{"StartBeyondText", "a,b", ",", 10, -1, false, true, false, Pieces{""}},
        SplitRow{"EmptyDelimiterNeverFound", "a,b", "", -1, -1, false, true, false, Pieces{"a,b"}},
        SplitRow{"EmptyDelimiterRequired", "a,b", "", -1, -1, false, true, true, Pieces{}},
        // No quoting: a delimiter between quotation marks splits like any other.
        SplitRow{"NoQuoting", "\"a,b\",c", ",", -1, -1, false, true, false, Pieces{"\"a", "b\"", "c"}},
        SplitRow{"NoTrimming", " a , b ", ",", -1, -1, false, true, false, Pieces{" a ", " b "}},
        SplitRow{"ChallengeReply", "USR 5 TWN S a=1,b=2", " ", -1, -1, false, true, false,
                 Pieces{"USR", "5", "TWN", "S", "a=1,b=2"}},
        SplitRow{"NexusHeader", "PassportURLs: DARealm=Passport.Net,DALogin=login.example/login2.srf", ",", -1, -1,
                 false, true, false, Pieces{"PassportURLs: DARealm=Passport.Net", "DALogin=login.example/login2.srf"}}),
    [](const testing::TestParamInfo<SplitRow>& info) { return std::string(info.param.label); });

TEST(GetDelimitedValuesLarge, SplitsManyPiecesInOrder) {
    std::string text;
    constexpr int kPieces = 100000;
    for (int i = 0; i < kPieces; ++i) {
        text += std::to_string(i);
        text += ',';
    }
    const auto pieces = ZQCommonCodeLite::GetDelimitedValues(text, ",", -1, -1, false, true, false);
    // Each of the 100000 numbers is followed by a comma, the last too, so one empty piece comes on
    // top. The assertion stops the test before an index below could run past the end.
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>(kPieces + 1));
    EXPECT_EQ(pieces[0], "0");
    EXPECT_EQ(pieces[kPieces - 1], std::to_string(kPieces - 1));
    EXPECT_EQ(pieces[kPieces], "");
}

}  // namespace
