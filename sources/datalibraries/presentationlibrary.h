#pragma once

#include "datalibraries/formats/presentationfile.h"
#include "platform/fs.h"

/// The user's presentations: the ".qzp" files of the folder "presentation". Paths are library paths such as
/// "presentation/Tour.qzp", and a name is such a file's stem. Damaged files are logged; a failed write throws and
/// leaves the file as it was. For one thread at a time.
class PresentationLibrary
{
public:
    void ReloadLibrary();

    std::vector<boost::filesystem::path> GetFiles() const { return m_files; }
    /// With its extension.
    bool HasFile(const std::string& fileName) const;

    /// Replaces a presentation of the same title. An empty path if the title is no plain file name.
    boost::filesystem::path CreatePresentationFile(
        const std::string& title, const std::string& author, const std::string& description, int minBuildNumber,
        const std::vector<PresentationFile::NarrationProject>& projects,
        const std::vector<PresentationFile::SupplementaryFile>& files,
        const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
        const std::vector<PresentationFile::Narration>& narrations, const std::vector<LearningModule> learningModules);
#ifndef SWIG
    /// `CreatePresentationFile` without the list: the library takes the file in at its next reload.
    static boost::filesystem::path WritePresentationFile(
        const std::string& title, const std::string& author, const std::string& description, int minBuildNumber,
        const std::vector<PresentationFile::NarrationProject>& projects,
        const std::vector<PresentationFile::SupplementaryFile>& files,
        const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
        const std::vector<PresentationFile::Narration>& narrations, const std::vector<LearningModule>& learningModules);
#endif
    /// As much as could be read of it.
    PresentationFile GetPresentationFile(const std::string& name) const;
    void RemoveFile(const boost::filesystem::path& path);

    Raster GetThumbnailImage(boost::filesystem::path& path) const;
    /// Refuses an encrypted presentation.
    void SetThumbnailImage(boost::filesystem::path& path, Raster image);

    /// Replaces a presentation of the same file name.
    void ImportFile(const boost::filesystem::path& source);
    bool ImportQZPIfNotImported(boost::filesystem::path source);
    /// Takes a ".qzp" file, or a ".qzz" or ".zip" package, which is unpacked into a folder beside itself and whose
    /// projects join the volume library's file. Returns a message for the user.
    std::string ImportPresentation(std::string source);
    std::string ImportPresentation(boost::filesystem::path source);
    void ExportPresentation(const boost::filesystem::path& path, const boost::filesystem::path& destination);

    PresentationFile::SupplementaryFileFormat GetFileFormat(boost::filesystem::path path);

    /// The key of `ZR::Scramble`, which keeps out the casual reader and no one else. It is never stored.
    void SetEncryptionKey(const std::string& key) { m_encryptionKey = key; }
    std::string GetEncryptionKey() const { return m_encryptionKey; }
    bool EncryptPresentationFile(const std::string& name);
    /// For a file anywhere. Logs no refusal, and throws for a damaged file.
    bool EncryptPresentationFileByPath(const std::string& path);

private:
    enum class Import
    {
        Added,
        AlreadyThere,
        Failed
    };

    fs::path FindByName(const std::string& name) const;
    void Remember(const fs::path& path);
    bool Read(const fs::path& file, PresentationFile& presentation) const;
    bool CopyIn(const fs::path& source);
    Import ImportIfNew(const fs::path& source);
    std::string ImportPackage(const fs::path& package);

    std::vector<fs::path> m_files;
    std::string m_encryptionKey;
};
