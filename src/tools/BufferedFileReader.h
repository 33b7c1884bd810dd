// BUFFEREDFILEREADER: reads a whole file into memory at construction and decodes it into
// wide characters, which Read() then hands out in pieces.
//
// The encoding is decided once, from the start of the file (see EncodingDeclaration.h): a
// document that declares UTF-8 is decoded as UTF-8, losslessly (bytes that are not valid UTF-8
// become reserved code points, see Utf8.h), and keeps its byte-order mark as U+FEFF; every
// other document is decoded as windows-1252, in which every byte 0x01-0xFF is a distinct
// character that encodes back to the same byte. Either way a document passes through reading
// and writing in its encoding unchanged. A NUL byte ends the document: the length counts the
// characters before the first NUL, GetNulOffset says where it was, and the bytes from the NUL on
// are kept as they are (GetUnreadBytes), so that a writer can give them back unchanged.
//
// Ownership: the file handle is closed before the constructor returns; the reader
// owns only the decoded characters. Copying: not copyable. Threads: main thread only (see
// Object.h).
#pragma once

#include <string>

#include "tools/Charset.h"
#include "tools/DynArray.h"
#include "tools/Object.h"
#include "tools/String.h"

namespace DRAVIX {

// Decodes the first aCount bytes of aBytes with aCharset and replaces the content of
// aTarget with the characters, each code point reduced to its low 16 bits. A decoder
// failure throws IOEXCEPTION "Failed to read input file " + aFileName + " using " +
// the charset's first name + " encoding." (windows-1252 never fails).
// REQUIRES: 0 <= aCount <= aBytes.GetSize().
void DecodeInput(DYNARRAY<wchar_t>& aTarget, DYNARRAY<char>& aBytes, int aCount, const STRING& aFileName,
                 CHARSET& aCharset);

// The bytes of aFileName as they are, undecoded, for documents that are decoded by a reader of
// their own (Markdown). Throws the IOEXCEPTIONs of BUFFEREDFILEREADER's constructor: the file
// cannot be opened or read, or is larger than a text can hold, or than the memory the system
// gives.
std::string ReadFileBytes(const STRING& aFileName);

class BUFFEREDFILEREADER : public virtual OBJECT {
public:
    // Loads and decodes aFileName (characters above 255 in the name become "_").
    // Throws IOEXCEPTION "File error on open: " + the system's reason ("No such file or
    // directory", "Too many levels of symbolic links") when the file cannot be opened, "File read
    // error: " + the reason when reading fails, and a text that names the document's size when it
    // is larger than a text can hold or than the memory the system gives.
    explicit BUFFEREDFILEREADER(const STRING& aFileName);
    BUFFEREDFILEREADER(const BUFFEREDFILEREADER&) = delete;
    BUFFEREDFILEREADER& operator=(const BUFFEREDFILEREADER&) = delete;
    ~BUFFEREDFILEREADER() override;

    // True when every character was read or the reader is closed.
    virtual bool IsEof();

    // Copies characters from the read position into aBuffer until aCount were copied
    // or the end is reached; returns the number copied, or -1 when IsEof() already
    // held. Writes no terminator. REQUIRES: aBuffer has room for aCount characters.
    virtual int Read(int aCount, wchar_t* aBuffer);

    // Marks the reader closed; the destructor calls it.
    virtual void Close();

    // The encoding the document was decoded from, which it is to be written back in.
    TEXTENCODING GetEncoding() const { return encoding; }

    // Number of characters in the document (those before the first NUL).
    int GetLength() const { return length; }

    // Where the first NUL byte of the file is, counted in bytes from the start of the file
    // (a byte-order mark included), whatever the encoding: the place a user finds with any byte
    // viewer. -1 when the file holds none.
    long long GetNulOffset() const { return nulOffset; }

    // How many bytes the file held.
    long long GetByteCount() const { return byteCount; }

    // The bytes of the file from its first NUL byte (included) to its end, exactly as read;
    // empty when the file holds no NUL.
    const std::string& GetUnreadBytes() const { return unreadBytes; }

    // The whole decoded document, NUL-terminated at GetLength(); valid while the
    // reader lives and has not given its text away with TakeText.
    const wchar_t* GetCharacters() const { return text.GetBuffer(); }

    // Moves the characters not read yet into aOut (replacing its content) without
    // copying the document, and closes the reader.
    void TakeText(STRING& aOut);

private:
    STRING text;
    int position;
    int length;
    bool closed;
    TEXTENCODING encoding;
    long long nulOffset;
    long long byteCount = 0;
    std::string unreadBytes;
};

}  // namespace DRAVIX
