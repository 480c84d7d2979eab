#pragma once

#include "foundation/learningmodules/learningmodule.h"
#include "foundation/voxels/raster.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>
#include <string>
#include <vector>

/// Narrations and quizzes with all that they show, as a ".qzp" file holds them (docs/libraries.md). A record is read
/// and written in the layout of its own header's version. Copies share the embedded files.
struct PresentationFile
{
    enum SupplementaryFileFormat : int32_t
    {
        PNG,
        JPG,
        PDF,
        QZC,
        OTHER
    };

    enum PresentationItemType : int32_t
    {
        NARRATION,
        LEARNING_MODULE
    };

    struct PresentationFileHeader
    {
        uint16_t GetVersion() const;
        bool IsEncrypted() const;
        void SetEncrypted(bool encrypted);
#ifndef SWIG
        void Serialise(ZRSerialisation::Serialiser& s);
#endif

        /// The top bit marks an encrypted file.
        uint16_t formatVersion = 0;
        int32_t minBuildNumber = 0;
        std::string title;
        std::string author;
        std::string creationDateString;
        std::string description;
    };

    struct NarrationProject
    {
#ifndef SWIG
        void Serialise(ZRSerialisation::Serialiser& s);
#endif

        std::string name;
        std::string hash;
        std::string url;
    };

    struct SupplementaryFile
    {
#ifndef SWIG
        void Serialise(ZRSerialisation::Serialiser& s);
#endif

        std::string name;
        SupplementaryFileFormat format = PNG;
        ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    };

    struct Narration
    {
        /// The thumbnail, if there is one.
        Raster GetRaster() const;

        std::string narrationName;
        int32_t narrationDurationSeconds = 0;
        ZR::FileHandle narrationRecording = ZR::FileHandle::CreateInMemory();
        ZR::FileHandle narrationThumbnail = ZR::FileHandle::CreateInMemory();
    };

    /// These two are for the host, and are not stored.
    struct PresentationInfo
    {
        PresentationItemType type = NARRATION;
        int32_t index = 0;
    };

    struct ExerciseInfo
    {
        int32_t type = 0;
        std::shared_ptr<IExercise> exercise;
    };

#ifndef SWIG
    static constexpr uint16_t k_currentVersion = 3;

    void Serialise(ZRSerialisation::Serialiser& s);
#endif

    PresentationFileHeader header;
    std::vector<std::string> tags;
    /// See `EncodePreview`.
    ZR::FileHandle preview = ZR::FileHandle::CreateInMemory();
    std::vector<NarrationProject> projects;
    std::vector<SupplementaryFile> files;
    std::vector<Narration> narrations;
    std::vector<LearningModule> learningModules;
    /// Each stands for the next item of its kind.
    std::vector<PresentationItemType> presentationOrder;
};

#ifndef SWIG
// These take a whole file, wherever its position is, and throw as `ZRSerialisation` does.

/// Leaves the file at its start.
PresentationFile::PresentationFileHeader ReadPresentationHeader(const ZR::FileHandle& file);
/// False, reading nothing, if the file is encrypted and the key empty.
bool ReadPresentation(const ZR::FileHandle& file, const std::string& key, PresentationFile& presentation);
/// The bytes of the plain file's encrypted form: the header stays readable and the rest is scrambled.
std::string EncryptPresentation(const ZR::FileHandle& file, const std::string& key);
#endif
