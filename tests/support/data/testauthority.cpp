/*
 * Builds a two-level certificate chain in memory with OpenSSL: an authority that signs itself, and
 * a server certificate that it signs. The constructor makes both, writes only the authority's
 * certificate to the trust file, and keeps the server's key and certificate for
 * `GetServerContext`. The authority's key is a local of the constructor, so nothing more can be
 * signed once that returns.
 */
#include "support/data/testauthority.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace
{
using Key = std::shared_ptr<EVP_PKEY>;
using Certificate = std::shared_ptr<X509>;

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Without an issuer the certificate names itself as issuer, so `issuerKey` must then be the same
// key as `key`.
Certificate MakeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new(), X509_free);
    // The field counts from zero, so 2 means X.509 version 3, the first with extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Starts an hour in the past, so a clock that is slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    X509_set_pubkey(certificate.get(), key);
    // Clients match an IP address against the alternative names, so the common name alone would
    // not do.
    if (issuer)
        AddExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
    else
        AddExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    // Comes last, because the signature covers everything set above.
    X509_sign(certificate.get(), issuerKey, EVP_sha256());
    return certificate;
}
} // namespace

TestAuthority::TestAuthority(const boost::filesystem::path& trustFile)
    : m_trustFile(trustFile), m_serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free)
{
    const Key authorityKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const Certificate authority = MakeCertificate("Test Authority", authorityKey.get(), nullptr, authorityKey.get(), 1);
    m_serverCertificate = MakeCertificate("127.0.0.1", m_serverKey.get(), authority.get(), authorityKey.get(), 2);

    // A `shared_ptr` runs its deleter on a null pointer too, hence the check before closing.
    const std::shared_ptr<FILE> file(std::fopen(m_trustFile.c_str(), "w"), [](FILE* f) {
        if (f)
            std::fclose(f);
    });
    if (!file || !PEM_write_X509(file.get(), authority.get()))
        throw std::runtime_error("Cannot write the test authority's certificate");
}

std::shared_ptr<SSL_CTX> TestAuthority::GetServerContext() const
{
    const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    // The context takes its own references, so it may outlive this object.
    SSL_CTX_use_certificate(context.get(), m_serverCertificate.get());
    SSL_CTX_use_PrivateKey(context.get(), m_serverKey.get());
    return context;
}
