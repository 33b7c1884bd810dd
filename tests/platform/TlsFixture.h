// Shared set-up of the TLS client tests: one trusted root made once per test program, written to
// a file that SSL_CERT_FILE names for the length of each test, and an empty SSL_CERT_DIR so the
// machine's own trust store plays no part.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/support/TestTls.h"

class TlsFixture : public testing::Test {
public:
    static void SetUpTestSuite() {
        directory_ = std::make_unique<testtls::TemporaryDirectory>();
        trusted_ = testtls::MakeRoot("Dravix Trusted Test Root");
        untrusted_ = testtls::MakeRoot("Dravix Unknown Test Root");
        trustFile_ = directory_->WriteFile("trusted-root.pem", trusted_->CertificatePem());
    }
    static void TearDownTestSuite() {
        untrusted_.reset();
        trusted_.reset();
        directory_.reset();
    }

protected:
    void SetUp() override {
        trustFileVariable_.emplace("SSL_CERT_FILE", trustFile_);
        trustDirectoryVariable_.emplace("SSL_CERT_DIR", directory_->Path() + "/no-such-directory");
    }
    void TearDown() override {
        trustDirectoryVariable_.reset();
        trustFileVariable_.reset();
    }

public:
    static testtls::Identity LoopbackIdentity() { return testtls::IssueServerIdentity(*trusted_, {"127.0.0.1"}); }
    static testtls::Identity UntrustedIdentity() { return testtls::IssueServerIdentity(*untrusted_, {"127.0.0.1"}); }
    static testtls::Identity OtherHostIdentity() {
        return testtls::IssueServerIdentity(*trusted_, {"login.example.invalid"});
    }

    static inline std::unique_ptr<testtls::TemporaryDirectory> directory_;
    static inline std::unique_ptr<testtls::CertificateAuthority> trusted_;
    static inline std::unique_ptr<testtls::CertificateAuthority> untrusted_;
    static inline std::string trustFile_;

private:
    std::optional<testtls::ScopedEnvironment> trustFileVariable_;
    std::optional<testtls::ScopedEnvironment> trustDirectoryVariable_;
};
