/*
 * Both classes keep their text in one base-class string, which what() exposes without copying.
 */
#include "platform/PlatformException.h"

#include <utility>

namespace platform {

Exception::Exception(std::string message) : message_(std::move(message)) {}

const char* Exception::what() const noexcept {
    // Valid only while this exception object lives.
    return message_.c_str();
}

EAbort::EAbort() : Exception(std::string()) {}

EAbort::EAbort(std::string message) : Exception(std::move(message)) {}

}  // namespace platform
