// The cell-text conversion written step by step, as the parser first did it: the two tag
// normalisations with the pattern matcher, tags removed one at a time by rebuilding the text,
// then the white-space and entity replacements each over the whole text. It takes time
// quadratic in the number of tags, so the parser no longer uses it; tests and the cell-text
// fuzz target compare PARSE::HtmlToText with it, which must give the same text for every input.
//
// Header only, so that only the files that compare with it compile it: one test, the fuzz
// target and the benchmark, none of which links another. Main thread only, like all framework
// text.
#pragma once

#include "dravix/document/CharacterReferences.h"
#include "tools/Regex.h"
#include "tools/String.h"

namespace DRAVIX {
namespace TESTING {

inline DRAVIX::STRING ReferenceHtmlToText(const DRAVIX::STRING& aText) {
    using DRAVIX::STRING;
    STRING text = DRAVIX::RegexReplaceAll(aText, DRAVIX::BreakTagPattern(), STRING(L"<br />"), false);
    text = DRAVIX::RegexReplaceAll(text, DRAVIX::ParagraphBoundaryPattern(), STRING(L"<br />"), true);

    // Each tag other than "<br />" is cut out, and the search goes on where it was.
    for (int i = 0;;) {
        int open = text.IndexOf(L'<', i);
        if (open < 0) {
            break;
        }
        int close = text.IndexOf(L'>', open);
        if (close < 0) {
            break;
        }
        STRING element = text.Substring(open, close + 1);
        if (element.IsEqual(L"<br />")) {
            i = open + 1;
        } else {
            text = text.Substring(0, open) + text.Substring(close + 1);
            i = open;
        }
    }

    text = DRAVIX::RegexReplaceAll(text, DRAVIX::WhiteSpaceRunPattern(), STRING(L" "), false);
    text = text.Replace(static_cast<wchar_t>(0x00A0), L' ');
    text = DRAVIX::ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = text.Trim();

    text = DRAVIX::ReplaceAll(text, STRING(L"<br />"), STRING(L"\n"));
    text = DRAVIX::ReplaceAll(text, STRING(L"&lt;"), STRING(L"<"));
    text = DRAVIX::ReplaceAll(text, STRING(L"&gt;"), STRING(L">"));
    text = DRAVIX::ReplaceAll(text, STRING(L"&nbsp;"), STRING(L" "));
    text = DRAVIX::ReplaceAll(text, STRING(L"&quot;"), STRING(L"\""));
    text = text.Replace(static_cast<wchar_t>(0x201C), L'"');
    text = text.Replace(static_cast<wchar_t>(0x201D), L'"');
    text = text.Replace(static_cast<wchar_t>(0x2018), L'\'');
    text = text.Replace(static_cast<wchar_t>(0x2019), L'\'');
    // "&amp;" and the other character references, last, in one pass.
    return DRAVIX::DecodeCharacterReferences(text);
}

}  // namespace TESTING
}  // namespace DRAVIX
