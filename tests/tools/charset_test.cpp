// The two character-set descriptors and the windows-1252 helpers.
#include <gtest/gtest.h>

#include "support/CatchException.h"
#include "tools/BufferedFileReader.h"
#include "tools/Charset.h"

namespace DRAVIX {
namespace {

using TESTING::CatchException;

// Runs the descriptor's decode on a single byte with room for a single code point. A descriptor
// may leave open and close null; decode then gets a null state. Success means a return of 0 with
// both counters down to 0, so the byte was consumed and one code point was written.
unsigned int DecodeOne(CHARSET& aCharset, unsigned char aByte) {
    void* state = aCharset.open != nullptr ? aCharset.open(aCharset) : nullptr;
    const unsigned char* input = &aByte;
    size_t inputLeft = 1;
    unsigned int codePoint = 0;
    unsigned int* output = &codePoint;
    size_t outputLeft = 1;
    EXPECT_EQ(aCharset.decode(state, &input, &inputLeft, &output, &outputLeft), 0);
    EXPECT_EQ(inputLeft, 0u);
    EXPECT_EQ(outputLeft, 0u);
    if (aCharset.close != nullptr) {
        aCharset.close(state);
    }
    return codePoint;
}

// The reverse of DecodeOne, under the same rules for open, close and state. A code point that has
// no byte must still return 0 and fill the one output slot, since the tests below read a '?' out
// of it.
unsigned char EncodeOne(CHARSET& aCharset, unsigned int aCodePoint) {
    void* state = aCharset.open != nullptr ? aCharset.open(aCharset) : nullptr;
    const unsigned int* input = &aCodePoint;
    size_t inputLeft = 1;
    unsigned char byte = 0;
    unsigned char* output = &byte;
    size_t outputLeft = 1;
    EXPECT_EQ(aCharset.encode(state, &input, &inputLeft, &output, &outputLeft), 0);
    EXPECT_EQ(outputLeft, 0u);
    if (aCharset.close != nullptr) {
        aCharset.close(state);
    }
    return byte;
}

struct MAPPING {
    unsigned int byte;
    unsigned int codePoint;
};

class Windows1252Index : public ::testing::TestWithParam<MAPPING> {};

TEST_P(Windows1252Index, DecodesAndEncodesBack) {
    CHARSET& charset = GetWindows1252Charset();
    EXPECT_EQ(DecodeOne(charset, static_cast<unsigned char>(GetParam().byte)), GetParam().codePoint);
    EXPECT_EQ(EncodeOne(charset, GetParam().codePoint), GetParam().byte);
    // The free function has to give the same answer as the descriptor's decoder, so a change to
    // one mapping must reach the other.
    EXPECT_EQ(Windows1252ToCodePoint(static_cast<unsigned char>(GetParam().byte)), GetParam().codePoint);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Windows1252Index,
                         ::testing::Values(MAPPING{0x41, 0x41}, MAPPING{0x7F, 0x7F}, MAPPING{0x80, 0x20AC},
                                           // The five bytes the index leaves to the C1 controls.
                                           MAPPING{0x81, 0x81}, MAPPING{0x8D, 0x8D}, MAPPING{0x8F, 0x8F},
                                           MAPPING{0x90, 0x90}, MAPPING{0x9D, 0x9D}, MAPPING{0x8A, 0x0160},
                                           MAPPING{0x93, 0x201C}, MAPPING{0x99, 0x2122}, MAPPING{0x9F, 0x0178},
                                           MAPPING{0xA0, 0xA0}, MAPPING{0xE9, 0xE9}, MAPPING{0xFF, 0xFF}));

// Together the two checks prove a one-to-one mapping: 256 bytes lead to 256 different code points,
// and each of those leads back to its own byte.
TEST(Charset, EveryByteDecodesToADistinctCharacterThatEncodesBack) {
    bool seen[0x10000] = {};
    for (unsigned int byte = 0; byte < 256; ++byte) {
        unsigned int codePoint = Windows1252ToCodePoint(static_cast<unsigned char>(byte));
        // An ASSERT, because the code point is the index into seen, and a value of 0x10000 or more
        // would run past the array.
        ASSERT_LT(codePoint, 0x10000u);
        EXPECT_FALSE(seen[codePoint]) << byte;
        seen[codePoint] = true;
        EXPECT_EQ(Windows1252FromCodePoint(codePoint), byte);
    }
}

TEST(Charset, UnmappableCharactersEncodeAsQuestionMark) {
    CHARSET& charset = GetWindows1252Charset();
    // 0x80 and 0x9F have no byte although they fit in one: byte 0x80 stands for 0x20AC and byte
    // 0x9F for 0x0178. 0x20AD lies just past a mapped character. The last two exceed 16 bits; cut
    // down to 16, 0x10000 would become 0 and wrongly encode as a NUL byte.
    for (unsigned int codePoint : {0x80u, 0x9Fu, 0x100u, 0x20ADu, 0xFFFFu, 0x10000u, 0x1F600u}) {
        EXPECT_EQ(EncodeOne(charset, codePoint), '?') << codePoint;
    }
}

// The two directions differ on purpose in range: decoding passes all tested bytes up to 0xFF
// through unchanged, while encoding stops at 0x7F. A byte such as 0xE9 therefore decodes to 0xE9
// but encodes back as '?'.
TEST(Charset, IdentityDescriptor) {
    CHARSET& identity = GetIdentityCharset();
    EXPECT_STREQ(identity.GetName(), "ASCII");
    EXPECT_EQ(DecodeOne(identity, 0x80), 0x80u);
    EXPECT_EQ(DecodeOne(identity, 0xFF), 0xFFu);
    EXPECT_EQ(EncodeOne(identity, 0x7F), 0x7F);
    EXPECT_EQ(EncodeOne(identity, 0x80), '?');
    EXPECT_EQ(EncodeOne(identity, 0xE9), '?');
}

TEST(Charset, NamesAndRegistry) {
    CHARSET& windows = GetWindows1252Charset();
    EXPECT_STREQ(windows.names[0], "cp1252");
    EXPECT_STREQ(windows.names[1], "WINDOWS-1252");
    // The name list ends with a null pointer, so code that walks it needs no count.
    EXPECT_EQ(windows.names[2], nullptr);
    EXPECT_EQ(windows.close, nullptr);
    EXPECT_EQ(windows.reset, nullptr);
    // Registering twice must leave two entries. The descriptors are chained through their own next
    // field, so the second call may not link them again.
    RegisterCharsets();
    RegisterCharsets();
    int count = 0;
    for (CHARSET* c = GetRegisteredCharsets(); c != nullptr; c = c->next) {
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST(Charset, BulkHelpersMatchTheDescriptor) {
    // One character for each kind of result: 0x20AC becomes byte 0x80, 0x81 stays, 0x178 becomes
    // 0x9F and 0x100 has no byte. The '?' written for 0x100 decodes as a plain '?', so that
    // character is lost on the way back.
    const wchar_t text[] = {L'a', 0x20AC, 0x81, 0x178, 0x100, 0xE9};
    char bytes[6];
    EncodeWindows1252(text, 6, bytes);
    EXPECT_EQ(std::string(bytes, 6), std::string("a\x80\x81\x9f?\xe9", 6));
    wchar_t back[6];
    DecodeWindows1252(bytes, 6, back);
    EXPECT_EQ(std::wstring(back, 6), std::wstring(L"a\u20AC\u0081\u0178?\u00E9"));
}

// The exact form refuses a text as soon as a character has no byte of its own, in a block of
// plain characters or among others, and accepts every decoded byte and the "?" itself.
TEST(Charset, ExactEncodingRefusesCharactersWithoutAByte) {
    std::wstring every;
    // Starts at 1, so byte b sits at index b - 1 in both strings.
    for (unsigned int byte = 1; byte < 256; ++byte) {
        every += static_cast<wchar_t>(Windows1252ToCodePoint(static_cast<unsigned char>(byte)));
    }
    std::string bytes(every.size(), '\0');
    ASSERT_TRUE(EncodeWindows1252Exactly(every.c_str(), every.size(), bytes.data()));
    for (unsigned int byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[byte - 1]), byte);
    }
    // Tries the first, a middle and the last position of 40 characters, so neither a block-wise
    // check nor its remainder can miss one. Cutting 0x212A down to its low byte would give 0x2A,
    // an ordinary ASCII character, so the whole value has to be examined.
    const std::wstring plain(40, L'x');
    for (wchar_t unmappable : {wchar_t(0x80), wchar_t(0x100), wchar_t(0x212A)}) {
        for (size_t at : {size_t(0), size_t(17), size_t(39)}) {
            std::wstring text = plain;
            text[at] = unmappable;
            EXPECT_FALSE(EncodeWindows1252Exactly(text.c_str(), text.size(), bytes.data())) << at;
        }
    }
}

// A character set whose decoder always fails, to see the reader's failure text.
int FailingDecode(void*, const unsigned char**, size_t*, unsigned int**, size_t*) {
    // Any result other than 0 counts as failure; the counters and the output stay untouched.
    return 1;
}

TEST(Charset, DecodeInputReportsAFailingDecoderWithFileAndCharsetName) {
    const char* const names[] = {"broken", "BROKEN", nullptr};
    // Only the names and the decoder are set. The message must be built from the first name,
    // "broken", and not from the second.
    CHARSET broken = {names, nullptr, nullptr, nullptr, FailingDecode, nullptr, nullptr};
    DYNARRAY<char> bytes;
    bytes.Add('x');
    DYNARRAY<wchar_t> target;
    auto caught = CatchException([&] { DecodeInput(target, bytes, 1, STRING(L"in.html"), broken); });
    EXPECT_EQ(caught.name, "IOEXCEPTION");
    EXPECT_EQ(caught.reason, L"Failed to read input file in.html using broken encoding.");
}

TEST(Charset, DecodeInputKeepsTheLowSixteenBits) {
    DYNARRAY<char> bytes;
    // Four bytes are stored but only 3 are passed as the length, so 'b' must not appear. The NUL
    // in third place is decoded like any other byte and does not end the text.
    for (char c : {'a', '\x80', '\0', 'b'}) {
        bytes.Add(c);
    }
    DYNARRAY<wchar_t> target;
    // Content already in the target is replaced, not extended: the size afterwards is 3, not 4.
    target.Add(L'z');
    DecodeInput(target, bytes, 3, STRING(L"x"), GetWindows1252Charset());
    ASSERT_EQ(target.GetSize(), 3);
    EXPECT_EQ(target[0], L'a');
    EXPECT_EQ(target[1], static_cast<wchar_t>(0x20AC));
    EXPECT_EQ(target[2], L'\0');
}

}  // namespace
}  // namespace DRAVIX
