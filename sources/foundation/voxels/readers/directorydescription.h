#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// Works out, from one file that the user picked, which data set it belongs to: its type and, for a series, the files
/// of the folder and their order. A *key* is a run of digits in a name; "stack_t005_z012.tif" has two.
/// Only names and headers are read. Failure shows as the type Invalid. For one thread at a time.
class DirectoryDescription
{
public:
    enum FileType : int32_t
    {
        Invalid,
        Imaris,
        DICOM,
        TIFF,
        PNG,
        JPEG,
        BMP,
        VSI,
        OIR,
        ND2,
        CZI,
        LIF,
        SLD,
        Null
    };

    struct FileKeyCombo
    {
        FileKeyCombo(const std::string& filename, const std::vector<std::string>& keyValues)
            : filename(filename), keyValues(keyValues)
        {
        }

        std::string filename;
        std::vector<std::string> keyValues;

        /// The order of key positions by which the process's latest listing was sorted.
        static std::vector<int> keyPosOrder;
    };

    DirectoryDescription();

    /// With `ignoreExtension`, a file that is not TIFF, Imaris, PNG or JPEG by its name is tried as DICOM, and so are
    /// all files of its folder.
    void InspectByReferenceFile(std::string path, bool ignoreExtension = false);
    /// The descriptions, by series number, of the series in the folder that belong to the reference's study. Series
    /// that share a number are told apart by their UIDs: the reference's keeps the number, and each other one takes
    /// the first number above all of theirs that is free, its description followed by its UID.
    std::map<unsigned int, std::string> InspectForDicomSeriesByReferenceFile(const std::string& path);
    void SelectDicomFilesBySeries(uint32_t series);

    /// The paths of a series in reading order; for a format that is a single file, its bare stem.
    std::vector<std::string> GetFileList();
    DirectoryDescription::FileType GetFileType() const { return m_fileType; }
    /// The reference's name with its keys numbered, as "stack_t<0>_z<1>.tif".
    std::string GetTemplateString() const { return m_templateString; }
    int GetKeyPosCount() const { return m_keyPosCount; }
    /// How many keys vary across the series; 2 stands for two or more.
    int GetNumberOfKeyPositionsWithUniqueValues() const { return m_numberOfKeyPositionsWithUniqueValues; }
    /// The key that listings sort by first; the others follow, wrapping round. A negative position is ignored.
    void SetKeyPos(int position);
    std::string GetOnlyReferenceFile() const { return m_referenceFile.filename().string(); }

#ifndef SWIG
    /// What places a DICOM file among its neighbours. A series is the files that share its Series Instance UID, and,
    /// of files that have none, those that share their Series Number; a study likewise by its UIDs and Study IDs.
    struct DicomIdentity
    {
        std::string studyId;
        uint32_t series = 0;
        std::string seriesDescription;
        std::optional<int32_t> imageIndex;
        std::string studyUid;
        std::string seriesUid;
        /// Damaged or cut short: what it holds is what could be read before the damage. Such a file is kept in every
        /// series that it might belong to, so that reading the series refuses it by name.
        bool isDamaged = false;
        std::string modality;
        /// In a transfer syntax whose pixels are not read: reading its series leaves it out and names it. Where its
        /// header cannot be read either, it is kept in every series that it might belong to, as a damaged one is.
        bool isUndecoded = false;
    };

    /// Looks inside the files whose names do not tell enough. A format without a probe is never recognised.
    struct Probes
    {
        std::function<std::optional<DicomIdentity>(const fs::path&)> identifyDicom;
        std::function<bool(const fs::path&)> isNd2;
    };

    explicit DirectoryDescription(Probes probes) : m_probes(std::move(probes)) {}

    const fs::path& GetReferenceFile() const { return m_referenceFile; }
    /// What the latest inspection left out of the folder's files, the numbers that a series skips and the other series
    /// of the folder, as the user should be told. A series of images names the others only where the reference's name
    /// has a number: one without stands for itself.
    const std::vector<std::string>& GetNotices() const { return m_notices; }

    /// The file that stands for a folder: the first, by name, of its largest group of readable files that differ only
    /// in their keys. Empty if there is none.
    fs::path FindReferenceFile(const fs::path& folder) const;
    /// Where the latest inspection found a series of images, names the other images of its folder also beside a
    /// reference whose name has no number, as for a folder that stands for its series.
    void NameEveryOtherImage();

private:
    std::optional<DicomIdentity> IdentifyDicom(const fs::path& path) const;
    FileType Classify(const fs::path& path, bool ignoreExtension) const;
    void OrderByImageIndex(const DicomIdentity& reference);
    /// Of the names of the listing; `passedOver` are the entries of the folder that are not files.
    void MatchKeys(const std::vector<std::string>& passedOver);
    void SortByKeys();

    Probes m_probes;
    fs::path m_referenceFile;
    FileType m_fileType = Null;
    std::vector<std::string> m_fileNames;
    fs::path m_directory;
    std::string m_extension;
    std::string m_templateString;
    int m_keyPosCount = 0;
    int m_keyPos = 0;
    int m_numberOfKeyPositionsWithUniqueValues = 0;
    std::vector<FileKeyCombo> m_fileKeyCombos;
    std::map<uint32_t, std::vector<std::string>> m_filesBySeries;
    std::vector<std::string> m_notices;
#endif
};
