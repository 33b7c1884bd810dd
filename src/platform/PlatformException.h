// The platform's exception family used by the messenger session and the message fixture:
// `Exception` carries a message text; `EAbort` is the silent abort that a session raises after it
// has already logged the real error.
//
// These are unrelated to the framework's `EXCEPTION` family: they are thrown by value and caught
// by reference (`catch (const platform::EAbort&)` before `catch (const platform::Exception&)`),
// never allocated with `new`. Copyable; the message is owned by value. Immutable after
// construction, so any thread may read a caught exception.
#pragma once

#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::string message);

    // The message exactly as given to the constructor.
    const std::string& Message() const noexcept { return message_; }

    // The same text, for code that only knows std::exception.
    const char* what() const noexcept override;

private:
    std::string message_;
};

// The silent abort. Its message is empty unless one is given.
class EAbort : public Exception {
public:
    EAbort();
    explicit EAbort(std::string message);
};

}  // namespace platform
