#pragma once

#include <string>

namespace tintwell::fake {

// A self-signed certificate made at run time, in PEM, with the SHA-256 of its public key
// (DER SubjectPublicKeyInfo) as lower-case hex.
struct FakeCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
  std::string keyHash;
};

// Made once per process: an EC P-256 key.
const FakeCertificate& primaryCertificate();
// A different one, with an RSA key, for the changed-certificate case.
const FakeCertificate& alternateCertificate();

}  // namespace tintwell::fake
