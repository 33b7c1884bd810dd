// Fuzz target: the conversion of a cell's HTML to its plain text (PARSE::HtmlToText), compared
// with the step-by-step conversion it replaced (tests/support/HtmlToTextReference.h): for every
// input both must give the same text. The input's bytes are read as UTF-8, losslessly, so that
// the no-break space and the typographic quotes the conversion folds are reachable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dravix/document/Parse.h"
#include "support/HtmlToTextReference.h"
#include "tools/Charset.h"
#include "tools/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    // A cell never holds a NUL: the document ends at the first one.
    std::wstring wide = DRAVIX::DecodeText(DRAVIX::TEXTENCODING::UTF8, reinterpret_cast<const char*>(aData), aSize);
    DRAVIX::STRING cell(wide.c_str());
    DRAVIX::STRING converted = DRAVIX::PARSE::HtmlToText(cell);
    DRAVIX::STRING expected = DRAVIX::TESTING::ReferenceHtmlToText(cell);
    if (!converted.IsEqual(expected)) {
        std::string shown = DRAVIX::EncodeUtf8(converted.GetBuffer(), static_cast<size_t>(converted.Length()),
                                               DRAVIX::UTF8MODE::LOSSLESS);
        std::string wanted = DRAVIX::EncodeUtf8(expected.GetBuffer(), static_cast<size_t>(expected.Length()),
                                                DRAVIX::UTF8MODE::LOSSLESS);
        fprintf(stderr, "cell text: HtmlToText gave [%s], the reference [%s]\n", shown.c_str(), wanted.c_str());
        abort();
    }
    return 0;
}
