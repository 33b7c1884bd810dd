// The EXCEPTION family: every framework error is reported by throwing one of these. The reason
// text is what ends up in the annotated document or on the console.
//
// Ownership: exceptions are created with new (through the allocation hooks) and thrown as
// pointers: `throw new BOUNDSEXCEPTION(L"...", index)`. Catch sites catch by pointer type
// (EXCEPTION* catches the whole family); intermediate handlers clean up and rethrow the same
// pointer; the handler that finally consumes an exception deletes it.
//
// Copyability: copies copy the reason (and offset or index). Threads: main thread only (see
// Object.h).
#pragma once

#include "tools/Object.h"
#include "tools/String.h"

namespace DRAVIX {

class EXCEPTION : public virtual OBJECT {
public:
    explicit EXCEPTION(const STRING& aReason);
    explicit EXCEPTION(const wchar_t* aReason);
    virtual ~EXCEPTION();

    virtual STRING& GetReason();
    // Replaces the reason.
    virtual void SetReason(const STRING& aReason);
    virtual void SetReason(const wchar_t* aReason);
    // The class name as 8-bit text, for example "EXCEPTION".
    virtual const char* GetName() const;

private:
    STRING mReason;
};

class PARSEEXCEPTION : public EXCEPTION {
public:
    explicit PARSEEXCEPTION(const STRING& aReason);
    PARSEEXCEPTION(const STRING& aReason, int aErrorOffset);
    virtual const char* GetName() const override;
    // The character position in the parsed text.
    virtual void SetErrorOffset(int aErrorOffset);
    virtual int GetErrorOffset() const;

private:
    int mErrorOffset;
};

class BOUNDSEXCEPTION : public EXCEPTION {
public:
    explicit BOUNDSEXCEPTION(const STRING& aReason);
    BOUNDSEXCEPTION(const STRING& aReason, int aIndex);
    BOUNDSEXCEPTION(const wchar_t* aReason, int aIndex);
    virtual const char* GetName() const override;
    // The offending index or count.
    virtual void SetIndex(int aIndex);
    virtual int GetIndex() const;

private:
    int mIndex;
};

class IOEXCEPTION : public EXCEPTION {
public:
    explicit IOEXCEPTION(const STRING& aReason);
    virtual const char* GetName() const override;
};

class CLASSNOTFOUNDEXCEPTION : public EXCEPTION {
public:
    explicit CLASSNOTFOUNDEXCEPTION(const STRING& aReason);
    virtual const char* GetName() const override;
};

}  // namespace DRAVIX
