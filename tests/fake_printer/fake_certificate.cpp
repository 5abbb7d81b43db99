/*
 * Builds self-signed certificates for the fake printer in memory, one with a P-256 key and one
 * with a 2048-bit RSA key. make takes over the key, signs the certificate with it and returns both
 * as PEM, together with the SHA-256 of the public key. A step that fails its require check throws
 * std::runtime_error.
 */
#include "fake_printer/fake_certificate.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace tintwell::fake {
namespace {

template <auto fn>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    fn(p);
  }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("fake certificate: ") + what);
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  // The data still belongs to the BIO and has no terminating NUL, so it is copied by length.
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::string sha256Hex(const unsigned char* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  require(EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) == 1, "digest");
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

FakeCertificate make(PKey key) {
  require(key != nullptr, "key generation");
  Cert cert(X509_new());
  // X.509 counts versions from zero, so 2 means version 3.
  require(cert && X509_set_version(cert.get(), 2) == 1, "version");
  unsigned char serial[8];
  require(RAND_bytes(serial, sizeof serial) == 1, "serial");
  serial[0] &= 0x7F;
  std::uint64_t serialNumber = 0;
  for (unsigned char b : serial) serialNumber = (serialNumber << 8) | b;
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serialNumber);
  // A start one hour in the past tolerates a peer whose clock runs behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  require(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
  // This name belongs to the certificate and must not be freed. Entries added to it change the
  // subject in place, and the same name then serves as issuer.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("O1 fake printer"), -1, -1, 0);
  require(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
  // Signing comes last because the signature covers the fields set above.
  require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

  FakeCertificate out;
  Bio certBio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
  out.certificatePem = bioText(certBio.get());
  Bio keyBio(BIO_new(BIO_s_mem()));
  require(
      PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
      "key PEM");
  out.privateKeyPem = bioText(keyBio.get());

  unsigned char* der = nullptr;
  // With der null, i2d_PUBKEY allocates the buffer itself, hence the OPENSSL_free below.
  const int length = i2d_PUBKEY(key.get(), &der);
  require(length > 0, "public key DER");
  out.keyHash = sha256Hex(der, static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return out;
}

}  // namespace

const FakeCertificate& primaryCertificate() {
  // Made on the first call and kept for the process, so later callers see the same key and hash.
  static const FakeCertificate certificate = make(PKey(EVP_EC_gen("P-256")));
  return certificate;
}

const FakeCertificate& alternateCertificate() {
  static const FakeCertificate certificate = make(PKey(EVP_RSA_gen(2048)));
  return certificate;
}

}  // namespace tintwell::fake
