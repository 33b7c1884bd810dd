// Shared set-up of the TLS client tests: one trusted root and one unknown root made once per test
// program, the trusted one written to a file that SSL_CERT_FILE names for the length of each
// test, and an empty SSL_CERT_DIR so the machine's own trust store plays no part.
//
// The roots and their folder belong to the test suite (SetUpTestSuite to TearDownTestSuite); the
// environment variables are set for one test at a time. Test-thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/tls/TestTls.h"

namespace DRAVIX {
namespace TESTING {

class TlsFixture : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Server identities for 127.0.0.1 issued by the trusted root and by the unknown one, and one
    // for another host name issued by the trusted root.
    static Identity LoopbackIdentity();
    static Identity UntrustedIdentity();
    static Identity OtherHostIdentity();

protected:
    void SetUp() override;
    void TearDown() override;

private:
    static inline std::unique_ptr<TEMPORARYFOLDER> folder_;
    static inline std::unique_ptr<CertificateAuthority> trusted_;
    static inline std::unique_ptr<CertificateAuthority> untrusted_;
    static inline std::string trustFile_;

    std::optional<SCOPEDENVIRONMENT> trustFileVariable_;
    std::optional<SCOPEDENVIRONMENT> trustDirectoryVariable_;
};

}  // namespace TESTING
}  // namespace DRAVIX
