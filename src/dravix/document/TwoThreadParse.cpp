// Parsing a large document on two threads: where its level-0 elements divide, and the helper
// thread that parses the part after that place while the main thread parses the part before it.
#include "dravix/document/TwoThreadParse.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "dravix/document/TableScanner.h"

namespace DRAVIX {

template <typename UNIT>
int PARSESCANNER<UNIT>::SplitPosition(const UNIT* aText, int aLength, int aTarget) {
    units = aText;
    base = 0;
    length = aLength;
    auto startTagAt = [this](int aPosition) { return NameAt<false>(aPosition + 1, 0); };
    int begin = 0;
    for (int elements = 0;; ++elements) {
        int start = Find('<', begin);
        while (start < length && !startTagAt(start)) {
            start = Find('<', start + 1);
        }
        if (start >= length) {
            return -1;
        }
        if (elements > 0 && begin >= aTarget) {
            return begin;
        }
        // The start tag's ">", then the level's tags up to the matching end tag, each passed up
        // to its ">", then the end tag's ">".
        int close = Find('>', start + 1);
        int from = close + 1;
        for (int depth = 1; depth > 0 && close < length;) {
            int open = Find('<', from);
            if (open >= length) {
                return -1;
            }
            bool startTag = startTagAt(open);
            if (!startTag && !(At(open)[1] == '/' && NameAt<false>(open + 2, 0))) {
                from = open + 1;
                continue;
            }
            depth += startTag ? 1 : -1;
            if (depth > PARSE::kMaxTableNesting + 1) {
                return -1;
            }
            close = Find('>', open + 1);
            from = close + 1;
        }
        if (close >= length) {
            return -1;
        }
        begin = close + 1;
    }
}

template int PARSESCANNER<unsigned char>::SplitPosition(const unsigned char*, int, int);

namespace {

// Whether the allocation hooks are the C library's, which may be called from any thread. A
// program's own hooks are only ever called from the main thread, as the thread rule promises.
bool HooksServeAnyThread() {
    return AllocateHook() == &std::malloc && ReleaseHook() == &std::free;
}

}  // namespace

void ParseBytes(PARSE* aRoot, STORAGE<unsigned char> aBytes, int aLength, const DYNARRAY<STRING>& aTags,
                int aTwoThreadsFrom) {
    PARSESCANNER<unsigned char> scanner(aTags, 0, PiecePool());
    // Read before the storage is handed on: the order of a call's arguments is unspecified.
    const unsigned char* units = aBytes.get();
    int split = -1;
    if (aLength >= aTwoThreadsFrom && aTags.GetSize() > 1 && HooksServeAnyThread()) {
        split = scanner.SplitPosition(units, aLength, aLength / 2);
    }
    if (split < 0) {
        scanner.Parse(aRoot, units, aLength, 0, std::move(aBytes));
        return;
    }
    int restLength = aLength - split;
    STORAGE<unsigned char> rest(static_cast<unsigned char*>(AllocateStorage(static_cast<size_t>(restLength) + 1)));
    std::memcpy(rest.get(), units + split, static_cast<size_t>(restLength) + 1);
    aBytes[static_cast<size_t>(split)] = 0;

    PTR<PARSE> restRoot;
    SCANFAILURE restFailure;
    std::exception_ptr restError;
    auto parseRest = [&] {
        try {
            restRoot = PARSESCANNER<unsigned char>::NewElement();
            PARSESCANNER<unsigned char> restScanner(aTags, split, HelperPiecePool());
            const unsigned char* restUnits = rest.get();
            restScanner.Parse(restRoot.GetPointer(), restUnits, restLength, 0, std::move(rest));
        } catch (const SCANFAILURE& aFailure) {
            restFailure = aFailure;
        } catch (...) {
            restError = std::current_exception();
        }
    };
    {
        // Joined when the block is left, also when the first part fails, so that nothing the
        // helper uses goes away under it.
        std::jthread helper;
        try {
            helper = std::jthread(parseRest);
        } catch (const std::system_error&) {
            // No thread to be had: the rest is parsed here, after the first part.
        }
        scanner.Parse(aRoot, units, split, 0, std::move(aBytes));
        if (!helper.joinable()) {
            parseRest();
        }
    }
    if (restError) {
        std::rethrow_exception(restError);
    }
    if (restFailure.Failed()) {
        throw restFailure;
    }
    aRoot->Last()->next = restRoot;
}

}  // namespace DRAVIX
