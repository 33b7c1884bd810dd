// The built-in self-check (--self-test): starts a server on free loopback ports in a
// temporary folder and runs one complete messenger login and delivery against it with a
// small client of its own, checking every reply and the record log.
#pragma once

namespace loopback {

// True when every check passed; prints one line per check on standard output.
bool RunSelfTest();

}  // namespace loopback
