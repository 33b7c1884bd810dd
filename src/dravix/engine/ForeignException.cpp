/*
 * Rethrows the exception in flight to learn its type, then builds the report text from the
 * demangled type name and what().
 */
#include "dravix/engine/ForeignException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace DRAVIX {

namespace {

// The readable name of a type ("std::out_of_range" rather than "St12out_of_range").
STRING TypeName(const std::type_info& aType) {
    int status = 0;
    char* readable = abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status);
    STRING name(status == 0 && readable != nullptr ? readable : aType.name());
    // The demangler allocates the name with malloc; STRING(readable) must be built before this,
    // and a failed call leaves null, which free accepts.
    std::free(readable);
    return name;
}

}  // namespace

const wchar_t* const kUnknownUserException =
    L"System generated exception or unknown user exception type (exceptions thrown from a FIXTURE "
    L"class should extend DRAVIX::EXCEPTION.)";

STRING ForeignExceptionReason() {
    return STRING(kUnknownUserException) + DescribeForeignException();
}

STRING DescribeForeignException() {
    try {
        // With no exception being handled, this bare throw would call std::terminate.
        throw;
    } catch (const std::exception& e) {
        return STRING(L"  ") + TypeName(typeid(e)) + L":  " + STRING(e.what());
    } catch (...) {
        return STRING();
    }
}

}  // namespace DRAVIX
