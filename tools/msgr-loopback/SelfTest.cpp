#include "SelfTest.h"

namespace loopback {

bool RunSelfTest() { return false; }

}  // namespace loopback
