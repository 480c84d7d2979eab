#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <memory>
#include <string>

struct evp_md_ctx_st;

/// An incremental SHA-256 digest (FIPS 180-4): any number of `update`, then `final`. `init` starts over.
class SHA256
{
public:
    static constexpr unsigned int DIGEST_SIZE = 32;

    SHA256();

    void init();
    void update(const unsigned char* message, unsigned int length);
    /// Writes `DIGEST_SIZE` bytes.
    void final(unsigned char* digest);

#ifndef SWIG
    /// `update` for a message of any length.
    void Append(const void* message, size_t length);
    /// `final` as 64 lower-case hexadecimal digits.
    std::string FinalText();
#endif

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_context;
};

/// The digest as 64 lower-case hexadecimal digits.
std::string sha256(const std::string& text);

/// Hashes the first `length` bytes of the file, or as many as it has, and leaves its position as it was.
std::string sha256(ZR::FileHandle file, size_t length);

std::string sha256(const unsigned char* data, size_t length);
