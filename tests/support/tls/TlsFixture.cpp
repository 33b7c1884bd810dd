#include "support/tls/TlsFixture.h"

namespace DRAVIX {
namespace TESTING {

void TlsFixture::SetUpTestSuite() {
    folder_ = std::make_unique<TEMPORARYFOLDER>();
    trusted_ = MakeRoot("Dravix Trusted Test Root");
    untrusted_ = MakeRoot("Dravix Unknown Test Root");
    trustFile_ = folder_->WriteFile("trusted-root.pem", trusted_->CertificatePem());
}

void TlsFixture::TearDownTestSuite() {
    untrusted_.reset();
    trusted_.reset();
    folder_.reset();
}

Identity TlsFixture::LoopbackIdentity() {
    return IssueServerIdentity(*trusted_, {"127.0.0.1"});
}

Identity TlsFixture::UntrustedIdentity() {
    return IssueServerIdentity(*untrusted_, {"127.0.0.1"});
}

Identity TlsFixture::OtherHostIdentity() {
    return IssueServerIdentity(*trusted_, {"login.example.invalid"});
}

void TlsFixture::SetUp() {
    trustFileVariable_.emplace("SSL_CERT_FILE", trustFile_);
    trustDirectoryVariable_.emplace("SSL_CERT_DIR", folder_->Path() + "/no-such-directory");
}

void TlsFixture::TearDown() {
    trustDirectoryVariable_.reset();
    trustFileVariable_.reset();
}

}  // namespace TESTING
}  // namespace DRAVIX
