// The UTF-8 codec: what valid and broken byte sequences decode to, that every byte string
// survives decoding and lossless encoding unchanged, that strict encoding is always valid
// UTF-8, and the validity test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/Utf8.h"

namespace DRAVIX {
namespace {

std::wstring Decode(const std::string& aBytes, bool aFinal = true, size_t* aConsumed = nullptr) {
    std::wstring text(aBytes.size(), L'\0');
    text.resize(DecodeUtf8(reinterpret_cast<const unsigned char*>(aBytes.data()), aBytes.size(), text.data(), aFinal,
                           aConsumed));
    return text;
}

std::string Encode(const std::wstring& aText, UTF8MODE aMode = UTF8MODE::LOSSLESS) {
    return EncodeUtf8(aText.data(), aText.size(), aMode);
}

// The reserved code point of an invalid byte.
wchar_t E(unsigned int aByte) {
    return Utf8EscapeOf(static_cast<unsigned char>(aByte));
}

struct DECODECASE {
    const char* name;
    std::string bytes;
    std::wstring text;
    bool valid;
};

class Utf8Decoding : public ::testing::TestWithParam<DECODECASE> {};

TEST_P(Utf8Decoding, DecodesAndEncodesBackToTheSameBytes) {
    const DECODECASE& c = GetParam();
    EXPECT_EQ(c.text, Decode(c.bytes));
    EXPECT_EQ(c.bytes, Encode(c.text));
    EXPECT_EQ(c.valid, IsValidUtf8(c.bytes.data(), c.bytes.size()));
    const std::string strict = Encode(c.text, UTF8MODE::STRICT);
    EXPECT_TRUE(IsValidUtf8(strict.data(), strict.size()));
    EXPECT_EQ(c.valid, strict == c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    ::testing::Values(DECODECASE{"Empty", "", L"", true},
                      DECODECASE{"Ascii", std::string("a\0b~\x7f", 5), std::wstring(L"a\0b~\x7f", 5), true},
                      DECODECASE{"TwoThreeFourBytes", "caf\xc3\xa9 5\xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x98\x80",
                                 L"caf\u00e9 5\u20ac \u65e5 \U0001F600", true},
                      DECODECASE{"Limits", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                                 L"\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF", true},
                      DECODECASE{"ByteOrderMark", "\xef\xbb\xbfx", L"\ufeffx", true},
                      // Every byte of a broken sequence stands for itself.
                      DECODECASE{"StrayContinuation", "a\x80\xbf", {L'a', E(0x80), E(0xbf)}, false},
                      DECODECASE{"OverlongForms",
                                 "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
                                 {E(0xc0), E(0xaf), E(0xc1), E(0xbf), E(0xe0), E(0x80), E(0xaf), E(0xf0), E(0x80),
                                  E(0x80), E(0xaf)},
                                 false},
                      DECODECASE{"EncodedSurrogates",
                                 "\xed\xa0\x80\xed\xbf\xbf",
                                 {E(0xed), E(0xa0), E(0x80), E(0xed), E(0xbf), E(0xbf)},
                                 false},
                      DECODECASE{"AboveTheLastCodePoint",
                                 "\xf4\x90\x80\x80\xf5\x80",
                                 {E(0xf4), E(0x90), E(0x80), E(0x80), E(0xf5), E(0x80)},
                                 false},
                      DECODECASE{"LeadWithoutContinuation",
                                 "\xc3"
                                 "A\xe2\x82"
                                 "B",
                                 {E(0xc3), L'A', E(0xe2), E(0x82), L'B'},
                                 false},
                      // A valid sequence right after a broken lead byte still decodes.
                      DECODECASE{"BrokenThenValid", "\xe2\xc3\xa9", {E(0xe2), L'\u00e9'}, false},
                      DECODECASE{"TruncatedAtTheEnd", "x\xf0\x9f\x98", {L'x', E(0xf0), E(0x9f), E(0x98)}, false},
                      DECODECASE{"Windows1252Text",
                                 "caf\xe9 na\xefve",
                                 {L'c', L'a', L'f', E(0xe9), L' ', L'n', L'a', E(0xef), L'v', L'e'},
                                 false}),
    [](const ::testing::TestParamInfo<DECODECASE>& aInfo) { return std::string(aInfo.param.name); });

// Any byte string, whatever it holds, comes back byte for byte; decoding what the lossless
// encoder wrote gives the same characters again.
TEST(Utf8, ArbitraryBytesRoundTrip) {
    unsigned int state = 2024;
    auto next = [&state](unsigned int aBound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % aBound;
    };
    // Bytes are drawn mostly from the ranges that matter to sequences, so broken and valid
    // sequences of every length turn up often.
    const unsigned char pool[] = {'a',  0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2,
                                  0xdf, 0xe0, 0xe1, 0xed, 0xef, 0xf0, 0xf3, 0xf4, 0xf5, 0xfe, 0xff};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const unsigned int length = next(12);
        for (unsigned int i = 0; i < length; ++i) {
            bytes += static_cast<char>(next(3) == 0 ? next(256) : pool[next(sizeof pool)]);
        }
        const std::wstring text = Decode(bytes);
        ASSERT_EQ(bytes, Encode(text)) << round;
        ASSERT_EQ(text, Decode(Encode(text))) << round;
        const std::string strict = Encode(text, UTF8MODE::STRICT);
        ASSERT_TRUE(IsValidUtf8(strict.data(), strict.size())) << round;
    }
}

// A sequence cut by the end of a block is left for the next block, and the two blocks decode
// as the whole would.
TEST(Utf8, IncompleteSequenceWaitsForTheNextBlock) {
    const std::string whole = "ab\xe6\x97\xa5\xf0\x9f\x98\x80";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        size_t consumed = 0;
        std::wstring text = Decode(whole.substr(0, cut), false, &consumed);
        EXPECT_LE(cut - consumed, 3u);
        text += Decode(whole.substr(consumed));
        EXPECT_EQ(L"ab\u65e5\U0001F600", text) << cut;
    }
    size_t consumed = 0;
    EXPECT_EQ((std::wstring{L'x', E(0x80)}), Decode("x\x80", false, &consumed));
    EXPECT_EQ(2u, consumed);
}

// What valid UTF-8 cannot carry: a reserved code point keeps its byte only in lossless mode;
// other surrogates and values past U+10FFFF are U+FFFD in both modes.
TEST(Utf8, EncodingCharactersWithoutAValidForm) {
    const std::wstring text = {E(0xe9), static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDC41),
                               static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    EXPECT_EQ("\xe9\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", Encode(text));
    EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", Encode(text, UTF8MODE::STRICT));
}

TEST(Utf8, SequenceLength) {
    struct {
        std::string bytes;
        size_t length;
    } const cases[] = {{"a", 1},
                       {std::string(1, '\0'), 1},
                       {"\xc3\xa9", 2},
                       {"\xe2\x82\xac", 3},
                       {"\xf0\x9f\x98\x80", 4},
                       {"\xc3", 0},
                       {"\x80", 0},
                       {"\xe0\x80\x80", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.length, Utf8SequenceLength(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()))
            << c.bytes;
    }
}

// Where a Markdown document's first bad byte is: the first byte that begins no valid sequence.
TEST(Utf8, FirstInvalidByte) {
    struct {
        std::string bytes;
        size_t first;
    } const cases[] = {
        {"", 0},
        {"plain ASCII of more than sixteen bytes", 38},
        {"caf\xc3\xa9", 5},                // valid: the length
        {"caf\xe9 au lait", 3},            // a windows-1252 byte
        {"0123456789abcdefghij\x80", 20},  // a stray continuation past an ASCII run
        {"\xe2\x82", 0},                   // a sequence cut off by the end
        {"ok \xc0\xaf", 3},                // an overlong form
        {"\xed\xa0\x80", 0},               // an encoded surrogate
        {std::string("a\0b", 3), 3},       // a NUL byte is valid UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first, FirstInvalidUtf8(c.bytes.data(), c.bytes.size())) << c.bytes;
    }
}

// A Markdown page is parsed from windows-1252 bytes whenever each of its characters has one. Runs
// of ASCII longer than a block of the fast scan lie between the other characters, and before a
// character windows-1252 lacks.
TEST(Utf8, NarrowsToWindows1252OnlyWhenEveryCharacterHasAByte) {
    const std::string run(37, 'r');
    const std::string longRun(1000, 'l');
    struct {
        std::string text;
        bool narrowed;
        std::string result;  // the text afterwards
    } const cases[] = {
        {"plain", true, "plain"},
        {"caf\xc3\xa9 5\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d", true, "caf\xe9 5\x80 \x93q\x94"},
        {"\xd0\x9f\xd1\x80\xd0\xb8", false, "\xd0\x9f\xd1\x80\xd0\xb8"},  // Cyrillic: unchanged
        {"\xc3\xa9 then \xf0\x9f\x98\x80", false, "\xc3\xa9 then \xf0\x9f\x98\x80"},
        {"bad \xe9", false, "bad \xe9"},  // not UTF-8
        {"", true, ""},
        {"\xc3\xa9" + run + "\xe2\x82\xac" + longRun + "\xc3\xa9" + run, true,
         "\xe9" + run + "\x80" + longRun + "\xe9" + run},
        {run + "\xc3\xa9\xc3\xa9" + longRun + "x\xe2\x80\x9c", true, run + "\xe9\xe9" + longRun + "x\x93"},
        {"\xc3\xa9" + longRun + "\xd0\x9f" + run, false, "\xc3\xa9" + longRun + "\xd0\x9f" + run},
        {"\xc3\xa9" + longRun + "\xe9" + run, false, "\xc3\xa9" + longRun + "\xe9" + run},  // not UTF-8
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.narrowed, Utf8ToWindows1252Exactly(text)) << c.text;
        EXPECT_EQ(c.result, text) << c.text;
    }
}

}  // namespace
}  // namespace DRAVIX
