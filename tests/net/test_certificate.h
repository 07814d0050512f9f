#pragma once

#include <string>

namespace wordsky::net::test {

/// A self-signed certificate and its private key, both PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

/// Makes a fresh self-signed P-256 certificate valid for one day whose only name is the DNS name
/// `dnsName` (subject and subject alternative name).
TestCertificate makeSelfSignedCertificate(const std::string& dnsName);

}  // namespace wordsky::net::test
