/*
 * Converts character by character or through NUL-terminated buffers.
 */
#include "support/StringForms.h"

namespace DRAVIX {
namespace TESTING {

std::string Narrow(const STRING& aText) {
    std::string text;
    const wchar_t* buffer = aText.GetBuffer();
    for (int i = 0; i < aText.Length(); ++i) {
        // U+20AC, for example, is cut to the byte 0xAC.
        text += static_cast<char>(buffer[i]);
    }
    return text;
}

STRING Wide(const std::string& aText) {
    // Passing c_str() ends the text at its first NUL.
    return STRING(aText.c_str());
}

std::wstring Text(const STRING& aText) {
    return std::wstring(aText.GetBuffer());
}

}  // namespace TESTING
}  // namespace DRAVIX
