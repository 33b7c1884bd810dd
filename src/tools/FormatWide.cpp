#include "tools/FormatWide.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string.h>  // strnlen
#include <wchar.h>   // wcsnlen

#include "tools/Assert.h"

namespace DRAVIX {

namespace {

// Everything collected from one "%" sequence. Width and precision live in signed 8-bit
// fields on purpose: formats written for the original formatter rely on that storage, and
// values above 127 wrap instead of growing without bound.
struct CONVERSION {
    char sign = 0;  // '+' or 0; the blank flag also sets '+'
    bool leftAlign = false;
    bool alternate = false;
    bool zeroPad = false;
    std::int8_t width = 0;
    std::int8_t precision = 0;  // 0 means "no precision"
    wchar_t lengthModifier = 0;
    int lengthCount = 0;
    bool wide = false;
    wchar_t type = 0;
};

// Collects the output. Characters are counted even after they stop fitting, so the caller
// learns how much was lost, and the buffer always holds the longest prefix that fitted.
class OUTPUT {
public:
    OUTPUT(wchar_t* aBuffer, int aLimit) : buffer(aBuffer), limit(aLimit < 0 ? 0 : aLimit) {}

    void Put(wchar_t aChar) {
        if (count < limit) buffer[count] = aChar;
        ++count;
    }

    void PutWide(const wchar_t* aText, std::int64_t aLength) {
        std::int64_t room = Room();
        std::int64_t copied = aLength < room ? aLength : room;
        if (copied > 0) std::wmemcpy(buffer + count, aText, static_cast<std::size_t>(copied));
        count += aLength;
    }

    // 8-bit text is widened byte for byte: each byte becomes the character with the same code.
    void PutNarrow(const char* aText, std::int64_t aLength) {
        std::int64_t room = Room();
        std::int64_t copied = aLength < room ? aLength : room;
        wchar_t* target = buffer + count;
        for (std::int64_t i = 0; i < copied; ++i) {
            target[i] = static_cast<wchar_t>(static_cast<unsigned char>(aText[i]));
        }
        count += aLength;
    }

    void Fill(wchar_t aChar, std::int64_t aCount) {
        if (aCount <= 0) return;
        std::int64_t room = Room();
        std::int64_t copied = aCount < room ? aCount : room;
        if (copied > 0) std::wmemset(buffer + count, aChar, static_cast<std::size_t>(copied));
        count += aCount;
    }

    std::int64_t Count() const { return count; }

    // Produces the terminating NUL like any other character and yields the result.
    int Finish() {
        std::int64_t produced = count;
        Put(L'\0');
        return count <= limit ? static_cast<int>(produced) : -1;
    }

private:
    std::int64_t Room() const { return count < limit ? limit - count : 0; }

    wchar_t* buffer;
    std::int64_t limit;
    std::int64_t count = 0;
};

bool IsNumberConversion(wchar_t aType) {
    switch (aType) {
        case L'a':
        case L'A':
        case L'd':
        case L'D':
        case L'e':
        case L'E':
        case L'f':
        case L'g':
        case L'G':
        case L'i':
        case L'I':
        case L'o':
        case L'O':
        case L'u':
        case L'U':
        case L'x':
        case L'X': return true;
        default: return false;
    }
}

bool IsDoubleConversion(wchar_t aType) {
    switch (aType) {
        case L'a':
        case L'A':
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G': return true;
        default: return false;
    }
}

// Pads and places a text produced by a string, character or pointer conversion. With the
// zero-pad flag the fill goes before the text even when left-aligned, so "-" together with
// "0" pads on both sides; this is the formatter's long-standing behaviour.
template <typename CHAR>
void PutText(OUTPUT& aOutput, const CONVERSION& aSpec, const CHAR* aText, std::int64_t aLength, bool aZeroPadAllowed) {
    bool zeroPad = aZeroPadAllowed && aSpec.zeroPad;
    std::int64_t fill = static_cast<std::int64_t>(aSpec.width) - aLength;
    wchar_t fillChar = zeroPad ? L'0' : L' ';
    if (!aSpec.leftAlign || zeroPad) aOutput.Fill(fillChar, fill);
    if constexpr (sizeof(CHAR) == 1) {
        aOutput.PutNarrow(aText, aLength);
    } else {
        aOutput.PutWide(aText, aLength);
    }
    if (aSpec.leftAlign) aOutput.Fill(fillChar, fill);
}

// The precision limits how much of a string is used, so the scan for its end stops there:
// a string printed with a precision need not be terminated.
std::int64_t UsableLength(const CONVERSION& aSpec, const wchar_t* aText) {
    if (aSpec.precision > 0) return static_cast<std::int64_t>(::wcsnlen(aText, aSpec.precision));
    return static_cast<std::int64_t>(std::wcslen(aText));
}

std::int64_t UsableLength(const CONVERSION& aSpec, const char* aText) {
    if (aSpec.precision > 0) return static_cast<std::int64_t>(::strnlen(aText, aSpec.precision));
    return static_cast<std::int64_t>(std::strlen(aText));
}

// Writes "%[+][-][#][0][width][.precision]<type>" into aFormat, the narrow format whose C
// library output defines every number this formatter prints. A negative precision (only
// reachable through wrapping or a negative "*" argument) is left out: C gives a negative
// precision no meaning and would print the format text instead of the number.
void RebuildNarrowFormat(const CONVERSION& aSpec, char (&aFormat)[24]) {
    char* out = aFormat;
    *out++ = '%';
    if (aSpec.sign) *out++ = aSpec.sign;
    if (aSpec.leftAlign) *out++ = '-';
    if (aSpec.alternate) *out++ = '#';
    if (aSpec.zeroPad) *out++ = '0';
    if (aSpec.width != 0) out += std::snprintf(out, 6, "%d", static_cast<int>(aSpec.width));
    if (aSpec.precision > 0) out += std::snprintf(out, 6, ".%d", static_cast<int>(aSpec.precision));
    // The upper-case forms of the integer conversions are the old C libraries' spellings of
    // the lower-case ones (long and int are both 32 bits there); today's libraries do not
    // know them, so they are passed on in their lower-case form.
    wchar_t type = aSpec.type;
    if (type == L'D' || type == L'I' || type == L'O' || type == L'U') type = type - L'A' + L'a';
    *out++ = static_cast<char>(type);
    *out = '\0';
}

// Plain "%d", "%i", "%u", "%x", "%X" and "%o" are by far the most frequent numbers (counts,
// "%s%i" of string concatenation, "0x%x" of object descriptions), so they skip the C library.
bool PutPlainInteger(OUTPUT& aOutput, const CONVERSION& aSpec, int aValue) {
    if (aSpec.sign || aSpec.leftAlign || aSpec.alternate || aSpec.zeroPad || aSpec.width != 0 || aSpec.precision > 0) {
        return false;
    }
    unsigned base;
    const char* digits = "0123456789abcdef";
    bool negative = false;
    unsigned magnitude = static_cast<unsigned>(aValue);
    switch (aSpec.type) {
        case L'd':
        case L'i':
        case L'D':
        case L'I':
            base = 10;
            if (aValue < 0) {
                negative = true;
                magnitude = 0u - magnitude;
            }
            break;
        case L'u':
        case L'U': base = 10; break;
        case L'o':
        case L'O': base = 8; break;
        case L'x': base = 16; break;
        case L'X':
            base = 16;
            digits = "0123456789ABCDEF";
            break;
        default: return false;
    }
    char work[16];
    char* end = work + sizeof(work);
    char* start = end;
    do {
        *--start = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (negative) *--start = '-';
    aOutput.PutNarrow(start, end - start);
    return true;
}

template <typename VALUE>
void PutNumber(OUTPUT& aOutput, const CONVERSION& aSpec, VALUE aValue) {
    char format[24];
    RebuildNarrowFormat(aSpec, format);
    // The work area is big enough for every ordinary number; only very wide fields, long
    // precisions or huge doubles in "%f" need more, and those get exactly what they need.
    char work[64];
    int length = std::snprintf(work, sizeof(work), format, aValue);
    if (length < 0) return;
    if (static_cast<std::size_t>(length) < sizeof(work)) {
        aOutput.PutNarrow(work, length);
        return;
    }
    std::unique_ptr<char[]> large(new char[static_cast<std::size_t>(length) + 1]);
    std::snprintf(large.get(), static_cast<std::size_t>(length) + 1, format, aValue);
    aOutput.PutNarrow(large.get(), length);
}

// Pointers print as eight or more upper-case hexadecimal digits, "%08lX", with "0X" in front
// for the alternate form.
void PutPointer(OUTPUT& aOutput, const CONVERSION& aSpec, const void* aPointer) {
    char work[24];
    int length = std::snprintf(work, sizeof(work), aSpec.alternate ? "0X%08lX" : "%08lX",
                               static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(aPointer)));
    PutText(aOutput, aSpec, work, length, false);
}

// Reads the decimal digits at *aCursor into a signed 8-bit field. The accumulation is done
// modulo 256, which gives the same wrapped value as the 8-bit field would, whatever the
// number of digits.
std::int8_t ReadSmallNumber(const wchar_t*& aCursor) {
    unsigned value = 0;
    while (*aCursor >= L'0' && *aCursor <= L'9') {
        value = (value * 10 + static_cast<unsigned>(*aCursor - L'0')) & 0xFFu;
        ++aCursor;
    }
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

}  // namespace

int FormatWide(wchar_t* buffer, int limit, const wchar_t* format, va_list arguments) {
    DRAVIX_FATAL_ASSERT(format != nullptr);
    DRAVIX_FATAL_ASSERT(buffer != nullptr || limit <= 0);
    OUTPUT output(buffer, limit);
    va_list args;
    va_copy(args, arguments);
    const wchar_t* cursor = format;
    for (;;) {
        const wchar_t* run = cursor;
        while (*cursor != L'\0' && *cursor != L'%') ++cursor;
        if (cursor != run) output.PutWide(run, cursor - run);
        if (*cursor == L'\0') break;
        ++cursor;  // past '%'
        if (*cursor == L'%') {
            output.Put(L'%');
            ++cursor;
            continue;
        }

        CONVERSION conversion;
        for (;; ++cursor) {
            wchar_t flag = *cursor;
            if (flag == L'-') {
                conversion.leftAlign = true;
            } else if (flag == L'0') {
                conversion.zeroPad = true;
            } else if (flag == L'#') {
                conversion.alternate = true;
            } else if (flag == L'+' || flag == L' ') {
                conversion.sign = '+';
            } else {
                break;
            }
        }
        if (*cursor == L'*') {
            conversion.width = static_cast<std::int8_t>(va_arg(args, int));
            ++cursor;
        } else {
            conversion.width = ReadSmallNumber(cursor);
        }
        if (*cursor == L'.') {
            ++cursor;
            if (*cursor == L'*') {
                conversion.precision = static_cast<std::int8_t>(va_arg(args, int));
                ++cursor;
            } else {
                conversion.precision = ReadSmallNumber(cursor);
            }
        }
        for (;; ++cursor) {
            wchar_t modifier = *cursor;
            if (modifier == L'h' || modifier == L'l' || modifier == L'L') {
                if (conversion.lengthModifier == modifier) {
                    ++conversion.lengthCount;
                } else {
                    conversion.lengthModifier = modifier;
                    conversion.lengthCount = 1;
                }
            } else if (modifier == L'w') {
                conversion.wide = true;
            } else if (modifier != L'F') {
                break;
            }
        }
        conversion.type = *cursor;
        if (conversion.type == L'\0') break;  // an unfinished sequence at the end prints nothing
        ++cursor;

        switch (conversion.type) {
            case L's': {
                const wchar_t* text = va_arg(args, const wchar_t*);
                if (text == nullptr) text = L"(null)";
                PutText(output, conversion, text, UsableLength(conversion, text), true);
                break;
            }
            case L'S': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) text = "(null)";
                PutText(output, conversion, text, UsableLength(conversion, text), true);
                break;
            }
            case L'c': {
                wchar_t character = static_cast<wchar_t>(va_arg(args, int));
                PutText(output, conversion, &character, 1, true);
                break;
            }
            case L'C': {
                char character = static_cast<char>(va_arg(args, int));
                PutText(output, conversion, &character, 1, true);
                break;
            }
            case L'p': PutPointer(output, conversion, va_arg(args, const void*)); break;
            case L'n':
            case L'N': {
                int* target = va_arg(args, int*);
                if (target != nullptr) *target = static_cast<int>(output.Count());
                break;
            }
            default:
                if (IsDoubleConversion(conversion.type)) {
                    PutNumber(output, conversion, va_arg(args, double));
                } else if (IsNumberConversion(conversion.type)) {
                    int value = va_arg(args, int);
                    if (!PutPlainInteger(output, conversion, value)) PutNumber(output, conversion, value);
                } else {
                    // Not a conversion: the sequence is dropped and the character kept as text.
                    output.Put(conversion.type);
                }
                break;
        }
    }
    va_end(args);
    return output.Finish();
}

int FormatWideArgs(wchar_t* buffer, int limit, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = FormatWide(buffer, limit, format, arguments);
    va_end(arguments);
    return result;
}

}  // namespace DRAVIX
