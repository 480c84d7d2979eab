/*
 * Computes SHA-256 digests through OpenSSL, using a context that each hasher owns and frees. The
 * result of each digest step goes through Require, so a refused step throws instead of yielding a
 * wrong digest. The free functions feed a local hasher and return its hexadecimal text.
 */
#include "zrframework/sha256.h"

#include "zrframework/zrfilesystem/zrfilepieces.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace
{
void Require(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("SHA-256 is not available, or was continued after its final digest");
}
} // namespace

SHA256::SHA256() : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    Require(m_context != nullptr);
    init();
}

void SHA256::init() { Require(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr)); }

void SHA256::update(const unsigned char* message, unsigned int length) { Append(message, length); }

void SHA256::final(unsigned char* digest) { Require(EVP_DigestFinal_ex(m_context.get(), digest, nullptr)); }

void SHA256::Append(const void* message, size_t length) { Require(EVP_DigestUpdate(m_context.get(), message, length)); }

std::string SHA256::FinalText()
{
    unsigned char digest[DIGEST_SIZE];
    final(digest);

    constexpr char k_digits[] = "0123456789abcdef";
    std::string text;
    // The high half of each byte comes first, so 0xA3 becomes "a3".
    for (const unsigned char byte : digest)
        text += {k_digits[byte >> 4], k_digits[byte & 0xF]};
    return text;
}

std::string sha256(const std::string& text)
{
    return sha256(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string sha256(ZR::FileHandle file, size_t length)
{
    SHA256 hash;
    // Hashing starts at byte 0 wherever the caller stood, so the position is kept here and put
    // back after the read.
    const size_t position = file.Tell();
    file.Seek(0);
    ZR::ReadInPieces(file, length, [&](std::string_view piece) {
        hash.Append(piece.data(), piece.size());
        return true;
    });
    file.Seek(position);
    return hash.FinalText();
}

std::string sha256(const unsigned char* data, size_t length)
{
    SHA256 hash;
    hash.Append(data, length);
    return hash.FinalText();
}
