#include "RecordLog.h"

#include <cerrno>
#include <cstring>

namespace loopback {

RecordLog::~RecordLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool RecordLog::Open(const std::string& aPath, std::string& aError) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = std::fopen(aPath.c_str(), "wb");
    if (file_ == nullptr) {
        aError = "cannot write log file " + aPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RecordLog::Write(std::string_view aService, std::string_view aEndpoint, unsigned aConnection, char aDirection,
                      std::string_view aText, EscapeMode aMode) {
    std::string entry;
    entry.reserve(aText.size() + 48);
    entry.append(aService).append(" ").append(aEndpoint).append(" ");
    entry.append(std::to_string(aConnection)).append(" ");
    entry.push_back(aDirection);
    entry.append(" ").append(Escape(aText, aMode)).append("\n");
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return;
    std::fwrite(entry.data(), 1, entry.size(), file_);
    std::fflush(file_);
}

std::string Escape(std::string_view aText, EscapeMode aMode) {
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    result.reserve(aText.size() + 8);
    // Taken as unsigned because a plain char may be signed: 0xe9 would then be negative and break
    // both the comparisons and the kHex index. Here it gives \xe9, from the digits 14 and 9.
    for (unsigned char byte : aText) {
        switch (byte) {
            case '\r': result += "\\r"; break;
            case '\n': result += "\\n"; break;
            case '\t': result += "\\t"; break;
            case '\\': result += "\\\\"; break;
            default:
                if (byte < 0x20 || byte == 0x7f || (byte > 0x7f && aMode == EscapeMode::Bytes)) {
                    result += "\\x";
                    result += kHex[byte >> 4];
                    result += kHex[byte & 15];
                } else {
                    result += static_cast<char>(byte);
                }
        }
    }
    return result;
}

namespace {

int HexValue(char aDigit) {
    if (aDigit >= '0' && aDigit <= '9') return aDigit - '0';
    if (aDigit >= 'a' && aDigit <= 'f') return aDigit - 'a' + 10;
    if (aDigit >= 'A' && aDigit <= 'F') return aDigit - 'A' + 10;
    return -1;
}

}  // namespace

std::string Unescape(std::string_view aText) {
    std::string result;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        if (c != '\\' || i + 1 == aText.size()) {
            result += c;
            continue;
        }
        char next = aText[++i];
        switch (next) {
            case 'r': result += '\r'; break;
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            case 's': result += ' '; break;
            case '\\': result += '\\'; break;
            case 'x':
                if (i + 2 < aText.size() && HexValue(aText[i + 1]) >= 0 && HexValue(aText[i + 2]) >= 0) {
                    result += static_cast<char>(HexValue(aText[i + 1]) * 16 + HexValue(aText[i + 2]));
                    i += 2;
                    break;
                }
                [[fallthrough]];
            default: result += '\\'; result += next;
        }
    }
    return result;
}

}  // namespace loopback
