/*
 * Reads and writes presentations, plain or scrambled. One set of Serialise methods serves both
 * directions, and the header comes first because its version decides which later fields exist.
 * ReadPresentation looks at the header alone, unscrambles the body in memory if the flag is set,
 * and then reads the whole record from the start.
 */
#include "datalibraries/formats/presentationfile.h"

#include "datalibraries/formats/preview.h"
#include "zrframework/zrscramble.h"
#include "zrframework/zrserialisation.h"

#include <cstring>
#include <stdexcept>

using Header = PresentationFile::PresentationFileHeader;
using ZRSerialisation::Serialiser;

namespace
{
constexpr uint16_t k_encryptedFlag = 0x8000;
constexpr uint16_t k_firstVersionWithThumbnails = 2;
constexpr uint16_t k_firstVersionWithModules = 3;

void SerialiseNarrations(Serialiser& s, std::vector<PresentationFile::Narration>& narrations, bool withThumbnails)
{
    // Reading replaces the list, so narrations that were in the object before do not stay in front
    // of the new ones.
    if (s.m_isWriting)
        s.WriteCount(narrations.size());
    else
        narrations.clear();

    const size_t count = s.m_isWriting ? narrations.size() : s.ReadCount();
    for (size_t i = 0; i < count; ++i)
    {
        PresentationFile::Narration& narration = s.m_isWriting ? narrations[i] : narrations.emplace_back();
        s(narration.narrationName, narration.narrationDurationSeconds, narration.narrationRecording);
        // Without this field, a narration that is being read keeps its empty thumbnail file.
        if (withThumbnails)
            s(narration.narrationThumbnail);
    }
}

/// The file's bytes, flagged as encrypted, with those after the header put through the scrambler, which undoes itself.
std::string ScrambleBody(const ZR::FileHandle& file, const std::string& key)
{
    std::string bytes;
    file.Seek(0);
    if (!file.ReadAll(bytes))
        throw std::runtime_error("The file cannot be read.");

    Header header;
    const ZR::FileHandle view = ZR::FileHandle::ViewOf(bytes);
    // Reading the header is how its length is found, as its texts vary in size; the view then
    // stands at the first byte to scramble.
    ZRSerialisation::Read(view, header);
    ZR::Scramble(bytes.data() + view.Tell(), view.GetRemaining(), key.c_str());

    header.SetEncrypted(true);
    // Overwrites the flag in place, which relies on the version being the first two bytes of the
    // file. When unscrambling, the flag is set already and stays set.
    std::memcpy(bytes.data(), &header.formatVersion, sizeof header.formatVersion);
    return bytes;
}
} // namespace

// Masks out the flag, so 0x8003 is version 3, encrypted. Layout decisions go through here and hold
// for both forms.
uint16_t Header::GetVersion() const { return formatVersion & ~k_encryptedFlag; }

bool Header::IsEncrypted() const { return formatVersion & k_encryptedFlag; }

void Header::SetEncrypted(bool encrypted) { formatVersion = GetVersion() | (encrypted ? k_encryptedFlag : 0); }

void Header::Serialise(Serialiser& s)
{
    s(formatVersion, minBuildNumber, title, author, creationDateString, description);
}

void PresentationFile::NarrationProject::Serialise(Serialiser& s) { s(name, hash, url); }

void PresentationFile::SupplementaryFile::Serialise(Serialiser& s) { s(name, format, file); }

Raster PresentationFile::Narration::GetRaster() const { return DecodePreview(narrationThumbnail); }

void PresentationFile::Serialise(Serialiser& s)
{
    s(header, tags, preview, projects, files);
    SerialiseNarrations(s, narrations, header.GetVersion() >= k_firstVersionWithThumbnails);
    if (header.GetVersion() >= k_firstVersionWithModules)
        s(learningModules, presentationOrder);
}

Header ReadPresentationHeader(const ZR::FileHandle& file)
{
    Header header;
    file.Seek(0);
    ZRSerialisation::Read(file, header);
    file.Seek(0);
    return header;
}

bool ReadPresentation(const ZR::FileHandle& file, const std::string& key, PresentationFile& presentation)
{
    const bool isEncrypted = ReadPresentationHeader(file).IsEncrypted();
    if (isEncrypted && key.empty())
        return false;

    const std::string plain = isEncrypted ? ScrambleBody(file, key) : std::string();
    // The plain file is read from its start, where ReadPresentationHeader left it.
    ZRSerialisation::Read(isEncrypted ? ZR::FileHandle::ViewOf(plain) : file, presentation);
    return true;
}

std::string EncryptPresentation(const ZR::FileHandle& file, const std::string& key) { return ScrambleBody(file, key); }
