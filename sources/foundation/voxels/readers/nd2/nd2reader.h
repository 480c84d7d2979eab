/*
 * Declares a reader that keeps one open file handle together with the layout read from that file.
 * The inline getters answer straight from the stored layout and take no lock. A null handle means
 * that no file is open, which is what LastOpenFileSucceeded tests.
 */
#pragma once

#include "foundation/voxels/ireader.h"

#include <mutex>

class Nd2Library;

/// Nikon ND2 files of up to four components, with no loops but time and z. Reads are thread-safe, one at a time.
class Nd2Reader : public IReader
{
public:
    Nd2Reader();
#ifndef SWIG
    explicit Nd2Reader(std::shared_ptr<Nd2Library> library);
#endif
    ~Nd2Reader() override;

    virtual void OpenFile(const std::string& path);
    bool LastOpenFileSucceeded() const { return m_file != nullptr; }

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override { return m_layout.size; }
    int GetFrameCount() const override { return m_layout.frameCount; }
    glm::vec3 GetVoxelDimensions() override { return m_layout.voxelSize; }
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override { return m_layout.channels; }
    bool HasSupportOfArbitraryReads() const override { return false; }

private:
    struct Layout
    {
        // The defaults describe an empty volume: size 0 on each axis, yet one frame, one channel
        // and a voxel size of 1, so a caller that loops over frames or scales by voxel size still
        // gets usable numbers.
        glm::ivec3 size{0};
        glm::vec3 voxelSize{1};
        int bits = 0;
        ProjectIO::Channels channels = ProjectIO::SingleChannel;
        int frameCount = 1;
        bool isTimeOuter = true;
    };

    Layout ReadLayout() const;
    void ReadLoops(Layout& layout) const;
    Raster ReadPictures(glm::ivec3 offset, glm::ivec3 size, int frame) const;
    void Close();

    std::shared_ptr<Nd2Library> m_library;
    std::string m_path;
    void* m_file = nullptr;
    Layout m_layout;
    std::mutex m_mutex;
};
