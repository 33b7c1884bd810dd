// The name of a call's result.
#include "dravix/binding/FitTest.h"

namespace DRAVIX {

STRING ResultName(const STRING& aTestName) {
    STRING result(L"<");
    result += aTestName;
    result += L"() return value>";
    return result;
}

}  // namespace DRAVIX
