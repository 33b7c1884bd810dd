// RunGuarded: runs a piece of code and turns whatever it throws into the caller's handling, one
// handler per kind of throw.
//
// The framework throws pointers: EXCEPTION* (the error family) and FAILURE* (test failures,
// which do not derive from EXCEPTION), both created with new and deleted by whoever finally
// consumes them. Product code that fixtures call may throw anything else (a std::exception, an
// int). The places that must survive all three kinds (a checked cell, a row key, the file
// runner, a document run) each handle them differently, but the catching, the order of the
// clauses and the ownership are the same, and are written here once.
//
// Ownership: the guard takes a thrown EXCEPTION or FAILURE the moment it is caught and hands it
// to its handler as a std::unique_ptr. A handler that passes the object on (to MarkException or
// MarkFailure, which delete it) calls release(); whatever the handler keeps is deleted when it
// returns, or when it throws. A thrown null pointer arrives as an empty unique_ptr. Anything
// else stays with the language runtime: its handler runs inside the catch clause, so it may ask
// what was thrown (DescribeForeignException), and the object is destroyed when the handler
// returns. A handler may throw; what it throws leaves the guard as from any other code.
//
// Copying: nothing to copy; free functions. Threads: main thread only (see Object.h).
#pragma once

#include <memory>

#include "tools/Exception.h"
#include "tools/Failure.h"

namespace DRAVIX {

// Runs aBody (). When it returns, answers true. When it throws, answers false after the handler
// for the kind has run: aOnException (std::unique_ptr<EXCEPTION>) for an EXCEPTION pointer,
// aOnFailure (std::unique_ptr<FAILURE>) for a FAILURE pointer, aOnOther () for anything else.
template <class BODY, class ONEXCEPTION, class ONFAILURE, class ONOTHER>
bool RunGuarded(BODY&& aBody, ONEXCEPTION&& aOnException, ONFAILURE&& aOnFailure, ONOTHER&& aOnOther) {
    try {
        aBody();
        return true;
    } catch (EXCEPTION* e) {
        aOnException(std::unique_ptr<EXCEPTION>(e));
    } catch (FAILURE* f) {
        aOnFailure(std::unique_ptr<FAILURE>(f));
    } catch (...) {
        aOnOther();
    }
    return false;
}

// Runs aBody (), for callers to whom every kind of throw means the same: what was thrown is
// deleted (a framework object) or dropped (anything else), then aOnThrow () runs. Answers true
// when aBody returned, false when it threw.
template <class BODY, class ONTHROW>
bool RunGuarded(BODY&& aBody, ONTHROW&& aOnThrow) {
    try {
        aBody();
        return true;
    } catch (EXCEPTION* e) {
        delete e;
        aOnThrow();
    } catch (FAILURE* f) {
        delete f;
        aOnThrow();
    } catch (...) {
        aOnThrow();
    }
    return false;
}

}  // namespace DRAVIX
