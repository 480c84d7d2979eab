/*
 * Derives the two scramble words from a secret, given directly or read from the key file, and
 * applies them to bytes in place.
 */
#include "projectfileio/storage/scramblekey.h"

#include "projectfileio/storage/digest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrscramble.h"

#include <cstring>

namespace ProjectIO
{
ScrambleKey ScrambleKey::FromSecret(std::string_view secret)
{
    ScrambleKey key;
    // Copies the first 16 of the digest's 32 bytes. The temporary digest lives until the end of
    // this statement, so its pointer stays valid for the copy.
    std::memcpy(key.words, ComputeDigest(secret.data(), secret.size()).data(), sizeof(key.words));
    return key;
}

std::optional<ScrambleKey> ScrambleKey::FromKeyFile()
{
    constexpr size_t k_secretSize = 32;
    const std::optional<std::string> secret =
        ZR::ReadWholeFile(ZR::FileSystem::GetAbsolutePath("encryptionKey.txt", ZR::Location::ProgramData));
    if (!secret || secret->size() != k_secretSize)
        return std::nullopt;
    return FromSecret(*secret);
}

void ScrambleKey::Apply(void* bytes, size_t size) const { ZR::Scramble(bytes, size, words[0], words[1]); }
} // namespace ProjectIO
