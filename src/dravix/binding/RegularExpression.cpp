/*
 * Compiles a pattern once and searches any number of texts with it through PCRE2. The constructor
 * either leaves a compiled pattern in code or throws, so Search never meets a null one. Each
 * Search creates its own match data and limits, and turns PCRE2's result number into true, false
 * or an EXCEPTION.
 */
#include "dravix/binding/RegularExpression.h"

// Has to stand before the include: it makes the unsuffixed PCRE2 names mean the 32-bit ones, which
// the header's pcre2_real_code_32 matches.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <memory>

#include "tools/Exception.h"

namespace DRAVIX {

namespace {

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR32), "a STRING's characters are PCRE2's 32-bit code units");

PCRE2_SPTR Units(const STRING& aText) {
    // Reinterprets the buffer without converting it, which the equal sizes asserted above permit.
    return reinterpret_cast<PCRE2_SPTR>(aText.GetBuffer());
}

STRING ErrorText(int aCode) {
    PCRE2_UCHAR32 message[256];
    int length = pcre2_get_error_message(aCode, message, sizeof message / sizeof message[0]);
    STRING text;
    // A negative length means PCRE2 had no complete message for the code; the text then stays
    // empty.
    if (length > 0) text.Append(reinterpret_cast<const wchar_t*>(message), length);
    return text;
}

struct MATCHDATAFREE {
    void operator()(pcre2_match_data* aData) const { pcre2_match_data_free(aData); }
};
struct MATCHCONTEXTFREE {
    void operator()(pcre2_match_context* aContext) const { pcre2_match_context_free(aContext); }
};

}  // namespace

REGULAREXPRESSION::REGULAREXPRESSION(const STRING& aPattern) : pattern(aPattern), code(nullptr) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(Units(aPattern), static_cast<PCRE2_SIZE>(aPattern.Length()),
                         PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF, &error, &offset, nullptr);
    // PCRE2 counts the offset from zero and the message from one, so offset 4 is reported as
    // character 5.
    if (code == nullptr) {
        throw new EXCEPTION(
            STRING(L"The regular expression /") + aPattern + L"/ is not valid: " + ErrorText(error) +
            L" (at character " + (static_cast<int>(offset) + 1) +
            L"). Write =~/pattern/ with a pattern in ECMAScript syntax, for example =~/^[A-Z][a-z]+$/.");
    }
}

REGULAREXPRESSION::~REGULAREXPRESSION() {
    pcre2_code_free(code);
}

bool REGULAREXPRESSION::Search(const STRING& aText) const {
    std::unique_ptr<pcre2_match_data, MATCHDATAFREE> data(pcre2_match_data_create_from_pattern(code, nullptr));
    std::unique_ptr<pcre2_match_context, MATCHCONTEXTFREE> context(pcre2_match_context_create(nullptr));
    if (data == nullptr || context == nullptr) throw new EXCEPTION(L"Not enough memory to match a regular expression");
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKibibytes);
    // Starts at offset 0 without anchoring, so /b/ is found in "abc".
    int result =
        pcre2_match(code, Units(aText), static_cast<PCRE2_SIZE>(aText.Length()), 0, 0, data.get(), context.get());
    // A match gives one more than the highest group that took part, so 1 for a pattern without
    // groups.
    if (result >= 0) return true;
    if (result == PCRE2_ERROR_NOMATCH) return false;
    STRING reason = STRING(L"The regular expression /") + pattern + L"/ ";
    // Running into a limit leaves open whether the text matches, so it must not be answered as
    // false.
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_DEPTHLIMIT) {
        reason += STRING(L"gave up on a value of ") + aText.Length() + L" characters: " + ErrorText(result) +
                  L". Write a pattern that backtracks less, for example without nested repetitions such as (a+)*.";
    } else {
        reason += STRING(L"could not be matched: ") + ErrorText(result);
    }
    throw new EXCEPTION(reason);
}

}  // namespace DRAVIX
