#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>

struct ssl_ctx_st;
struct evp_pkey_st;
struct x509_st;

/// A certificate authority made for one test, and a certificate for 127.0.0.1 that it signed. Its own certificate is
/// written as PEM, for a client to trust.
class TestAuthority
{
public:
    explicit TestAuthority(const boost::filesystem::path& trustFile = "test-authority.pem");

    const boost::filesystem::path& GetTrustFile() const { return m_trustFile; }
    /// A server context with the signed certificate and its key.
    std::shared_ptr<ssl_ctx_st> GetServerContext() const;

private:
    boost::filesystem::path m_trustFile;
    std::shared_ptr<evp_pkey_st> m_serverKey;
    std::shared_ptr<x509_st> m_serverCertificate;
};
