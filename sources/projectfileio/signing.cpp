/*
 * Signs projects and checks their signatures with libsodium. What is signed is a claim, the
 * project's public key followed by its digest, and since the key pair is derived from the digest,
 * equal digests give equal claims. GenerateKey writes the claim out as a request, and Sign takes
 * back a line that holds the claim with an authority's proof, or stores a signature that the
 * project makes itself. Refusals are logged and reported as false, null or an empty string.
 */
#include "projectfileio/signing.h"

#include "configsettings/configmanager.h"
#include "projectfileio/kinds/standardproject.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <sodium.h>

#include <cstring>

namespace ProjectIO
{
namespace
{
using PublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;

/// Laid out as in the project file. `proof` signs the claim.
struct Signature
{
    // The proof covers these bytes as they lie in memory, so the order of the two fields is part
    // of the format.
    struct Claim
    {
        PublicKey projectKey;
        Digest digest;

        bool operator==(const Claim&) const = default;
    } claim;
    std::array<unsigned char, crypto_sign_BYTES> proof;

    const unsigned char* GetClaimBytes() const { return reinterpret_cast<const unsigned char*>(&claim); }
    std::string ToBytes() const { return {reinterpret_cast<const char*>(this), sizeof(*this)}; }

    bool IsBy(const PublicKey& signer) const
    {
        // sodium_init returns 1 if the library is already initialised and a negative number only
        // on failure, so it can be called each time.
        return sodium_init() >= 0 &&
               crypto_sign_verify_detached(proof.data(), GetClaimBytes(), sizeof(claim), signer.data()) == 0;
    }
};

// ToBytes and IsProjectSigned copy the struct as a whole, so padding or a further field would no
// longer match what the block file sets aside for it.
static_assert(sizeof(Signature) == BlockFile::k_signatureSize);

std::string ToBase64(std::span<const unsigned char> bytes)
{
    // The length counts a terminating zero. The result is built anew from the returned pointer and
    // ends before it: 32 bytes need 45 characters here and return 44.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    return sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
}

/// False unless the text holds exactly that many bytes.
bool FromBase64(std::string_view text, std::span<unsigned char> bytes)
{
    size_t size = 0;
    // White space is skipped, such as the line break at the end of a signature file. Text that
    // decodes to too many bytes fails within libsodium, and text with too few is caught by the
    // comparison of sizes.
    return sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &size, nullptr,
                             sodium_base64_VARIANT_ORIGINAL) == 0 &&
           size == bytes.size();
}

/// The digest seeds the project's key pair.
Signature SelfSign(const Digest& digest)
{
    Signature signature{{{}, digest}, {}};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey;
    crypto_sign_seed_keypair(signature.claim.projectKey.data(), secretKey.data(), digest.data());
    // The claim includes the public key, so it can be signed only after the line above has filled
    // that in.
    crypto_sign_detached(signature.proof.data(), nullptr, signature.GetClaimBytes(), sizeof(signature.claim),
                         secretKey.data());
    return signature;
}

bool IsByAuthority(const Signature& signature)
{
    // The key is read from the settings on each call. If it does not decode to exactly the size of
    // a public key, no signature counts as the authority's.
    PublicKey authority;
    return FromBase64(ConfigManager::GetEarlyStringVariable("signatureVerificationKey", ""), authority) &&
           signature.IsBy(authority);
}

/// "name:key:digest:proof". The fields are taken from the end, since the name may hold colons.
std::optional<Signature> ParseSignature(std::string_view line)
{
    Signature signature;
    using Field = std::span<unsigned char>;
    // From "a:b:K:D:P" this takes P as the proof, D as the digest and K as the key, and leaves
    // "a:b", which is not looked at. Base64 has no colon, so the last three colons always separate
    // fields.
    for (const Field field : {Field(signature.proof), Field(signature.claim.digest), Field(signature.claim.projectKey)})
    {
        const size_t colon = line.rfind(':');
        if (colon == std::string_view::npos || !FromBase64(line.substr(colon + 1), field))
            return std::nullopt;
        line = line.substr(0, colon);
    }
    return signature;
}

bool Refuse(const char* reason)
{
    // The result is always false, so that a caller can log and fail in one return statement.
    Print(LogError, "%s", reason);
    return false;
}

bool IsImaris(const fs::path& path)
{
    bool isImaris = false;
    return IsAProjectFile(path, &isImaris) && isImaris;
}

/// Null, with an error logged, for anything but a finished standard project.
std::shared_ptr<StandardProject> OpenForSigning(const fs::path& path)
{
    std::shared_ptr<StandardProject> project;
    // The kind of file is tested before it is opened, and the cast gives null for a project of
    // another implementation, which then ends in the same error as an unfinished one.
    if (IsAProjectFile(path) && !IsImaris(path))
        project = std::dynamic_pointer_cast<StandardProject>(OpenProject(path).GetImplementation());
    if (project && project->GetStatus() == PS_VALID)
        return project;
    Print(LogError, "Project file is invalid: %s", path.c_str());
    return nullptr;
}

std::optional<Signature> SelfSign(StandardProject& project)
{
    const std::optional<Digest> digest = project.GetOrCreateDigest();
    return digest ? std::optional(SelfSign(*digest)) : std::nullopt;
}
} // namespace

std::string GenerateKey(fs::path project, fs::path outputFolder)
{
    const std::shared_ptr<StandardProject> opened = OpenForSigning(project);
    const std::optional<Signature> own = opened ? SelfSign(*opened) : std::nullopt;
    if (!own)
        return {};

    const std::string name = opened->GetProjectName();
    // These are the first three fields that ParseSignature expects. The answer to a request is the
    // same line with the proof as a fourth field.
    const std::string request = name + ":" + ToBase64(own->claim.projectKey) + ":" + ToBase64(own->claim.digest);
    return ZR::ReplaceFile(outputFolder / (name + "_request.txt"), request) ? request : "";
}

bool Sign(fs::path project, fs::path signature)
{
    // Stays empty if no signature file is given, which further down selects the project's own
    // signature. A file that is given is parsed before the project is opened, so a bad one fails
    // early.
    std::optional<Signature> issued;
    if (!signature.empty())
    {
        const std::optional<std::string> line = ZR::ReadWholeFile(signature);
        if (!line)
            return Refuse("No such signature file could be found.");
        issued = ParseSignature(*line);
        if (!issued)
            return Refuse("The specified file is not a valid signature.");
    }
    // Asked before OpenForSigning, which would refuse the same file with a less precise message.
    if (IsImaris(project))
        return Refuse("Imaris projects cannot be signed.");

    const std::shared_ptr<StandardProject> opened = OpenForSigning(project);
    if (!opened)
        return false;
    if (opened->IsSigned())
        return Refuse("This project has already been signed.");
    if (issued && !IsByAuthority(*issued))
        return Refuse("The specified signature is broken.");

    // Comes after the cheaper checks, since the digest may first have to be created. Without a
    // digest the comparison is skipped and the last line returns false.
    const std::optional<Signature> own = SelfSign(*opened);
    if (own && issued && issued->claim != own->claim)
        return Refuse("The specified signature is not for this project.");
    return own && opened->StoreSignature(issued.value_or(*own).ToBytes());
}

bool SignWithCustomKey(fs::path project)
{
    const std::shared_ptr<StandardProject> opened = OpenForSigning(project);
    if (!opened)
        return false;
    if (opened->IsSigned())
        return Refuse("This project has already been signed.");
    const std::optional<ScrambleKey> key = ScrambleKey::FromKeyFile();
    if (!key)
        return Refuse("There is no encryptionKey.txt of 32 bytes in the program-data folder.");

    // The signature is made first and handed over together with the key, so Scramble is not called
    // for a project that yields no digest.
    const std::optional<Signature> own = SelfSign(*opened);
    return own && opened->Scramble(*key, own->ToBytes());
}

bool IsProjectSigned(fs::path project)
{
    if (IsImaris(project))
        return false;

    // Stays empty if Peek throws, so an unreadable file counts as unsigned.
    BlockFile::Description description;
    try
    {
        description = BlockFile::Peek(FindProjectFile(project));
    }
    catch (const std::exception& error)
    {
        Print(LogError, "Project file is invalid: %s", error.what());
    }
    if (description.signature.empty())
        return false;

    Signature signature;
    // A signature that is not empty has k_signatureSize bytes, which the assertion above ties to
    // the size of the struct.
    std::memcpy(&signature, description.signature.data(), sizeof(signature));
    const std::optional<Digest> digest = FromHashBlock(description.hash);
    // The claim must be the one that the stored digest leads to, and the proof must come from the
    // key in the claim or from the authority. No block is read for this.
    return digest && signature.claim == SelfSign(*digest).claim &&
           (signature.IsBy(signature.claim.projectKey) || IsByAuthority(signature));
}

bool IsCustomKeyFileValid() { return ScrambleKey::FromKeyFile().has_value(); }
} // namespace ProjectIO
