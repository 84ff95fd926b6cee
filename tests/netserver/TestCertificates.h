#pragma once

// Certificates for the TLS tests, made once per test program with OpenSSL (EC P-256 keys)
// in a temporary folder that goes at exit: an authority, a good leaf (names localhost,
// 127.0.0.1 and ::1), a leaf for another host, an expired one, a self-signed one and one
// from a second authority that nobody trusts. PEM files; no key is kept anywhere else.

#include <string>

namespace qotest {

struct CertificateFiles {
    std::string certificate;
    std::string key;
};

struct TestCertificates {
    std::string folder;
    // The authority the tests trust (SSLConf::SetTrustFile).
    std::string authority;
    CertificateFiles good;
    CertificateFiles wrongHost;
    CertificateFiles expired;
    CertificateFiles selfSigned;
    CertificateFiles otherAuthority;

    static const TestCertificates& get();
};

} // namespace qotest
