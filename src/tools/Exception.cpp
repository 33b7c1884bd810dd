/*
 * Implements the exceptions that carry an error from the place it is found to a handler. The base
 * class stores the reason, some derived classes add a number, and the virtual GetName lets a
 * handler holding an EXCEPTION* learn the actual class.
 */
#include "tools/Exception.h"

namespace DRAVIX {

// Always leaves by the throw, so nothing after a call to it runs.
void ThrowBoundsException(const wchar_t* aReason, int aIndex) {
    throw new BOUNDSEXCEPTION(aReason, aIndex);
}

// The constructors start from an empty reason and set it through the virtual SetReason, as
// every class of the family does.
EXCEPTION::EXCEPTION(const STRING& aReason) {
    // During construction the call reaches EXCEPTION's own SetReason, even if a derived class
    // overrides it.
    SetReason(aReason);
}
EXCEPTION::EXCEPTION(const wchar_t* aReason) {
    SetReason(aReason);
}
EXCEPTION::~EXCEPTION() {}
// Returns the stored string itself, so the reference is valid only while the exception exists.
STRING& EXCEPTION::GetReason() {
    return mReason;
}
void EXCEPTION::SetReason(const STRING& aReason) {
    mReason = aReason;
}
void EXCEPTION::SetReason(const wchar_t* aReason) {
    mReason = aReason;
}
const char* EXCEPTION::GetName() const {
    return "EXCEPTION";
}

// Without a given offset it is 0, which looks the same as an error at the first character.
PARSEEXCEPTION::PARSEEXCEPTION(const STRING& aReason) : EXCEPTION(aReason), mErrorOffset(0) {}
PARSEEXCEPTION::PARSEEXCEPTION(const STRING& aReason, int aErrorOffset)
    : EXCEPTION(aReason), mErrorOffset(aErrorOffset) {}
const char* PARSEEXCEPTION::GetName() const {
    return "PARSEEXCEPTION";
}
void PARSEEXCEPTION::SetErrorOffset(int aErrorOffset) {
    mErrorOffset = aErrorOffset;
}
int PARSEEXCEPTION::GetErrorOffset() const {
    return mErrorOffset;
}

BOUNDSEXCEPTION::BOUNDSEXCEPTION(const STRING& aReason) : EXCEPTION(aReason), mIndex(0) {}
BOUNDSEXCEPTION::BOUNDSEXCEPTION(const STRING& aReason, int aIndex) : EXCEPTION(aReason), mIndex(aIndex) {}
BOUNDSEXCEPTION::BOUNDSEXCEPTION(const wchar_t* aReason, int aIndex) : EXCEPTION(aReason), mIndex(aIndex) {}
const char* BOUNDSEXCEPTION::GetName() const {
    return "BOUNDSEXCEPTION";
}
void BOUNDSEXCEPTION::SetIndex(int aIndex) {
    mIndex = aIndex;
}
int BOUNDSEXCEPTION::GetIndex() const {
    return mIndex;
}

IOEXCEPTION::IOEXCEPTION(const STRING& aReason) : EXCEPTION(aReason) {}
const char* IOEXCEPTION::GetName() const {
    return "IOEXCEPTION";
}

CLASSNOTFOUNDEXCEPTION::CLASSNOTFOUNDEXCEPTION(const STRING& aReason) : EXCEPTION(aReason) {}
const char* CLASSNOTFOUNDEXCEPTION::GetName() const {
    return "CLASSNOTFOUNDEXCEPTION";
}

}  // namespace DRAVIX
