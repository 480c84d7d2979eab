#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ProjectIO
{
/// The two words that a project's blocks and snapshot are scrambled with.
struct ScrambleKey
{
    /// The first 16 bytes of the secret's SHA-256.
    static ScrambleKey FromSecret(std::string_view secret);
    /// From "encryptionKey.txt" in the program-data folder, if that holds exactly 32 bytes.
    static std::optional<ScrambleKey> FromKeyFile();

    /// Scrambles, or unscrambles, in place.
    void Apply(void* bytes, size_t size) const;

    bool operator==(const ScrambleKey&) const = default;

    uint64_t words[2];
};
} // namespace ProjectIO
