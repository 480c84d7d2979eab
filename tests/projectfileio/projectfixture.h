/*
 * Gives each test a folder with a random name and the means to write, reopen and compare a small
 * project in it. A block follows from its frame, node and version alone, so ShowsFrame computes
 * the expected blocks again and nothing has to be kept from WriteFrame. Begin, WriteFrame and
 * FinilizeConversion belong in that order, which Convert runs through. Load and Save move whole
 * files as bytes, so that tests can damage them.
 */
#pragma once

#include "projectfileio/project.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <random>

/// A folder of its own, and a small project of nine blocks per frame whose voxels say where they belong.
class ProjectFixture : public testing::Test
{
protected:
    static constexpr glm::ivec3 k_blockSize{7, 6, 4};
    // One root and its eight children, matching the pyramid height of 1 in Begin.
    static constexpr int k_nodeCount = 9;

    ProjectFixture() { fs::create_directories(m_folder); }
    ~ProjectFixture() override { fs::remove_all(m_folder); }

    /// Odd nodes are noise, which is stored raw; even ones compress.
    static Raster MakeBlock(int frame, int node, int version = 0)
    {
        Raster block = Raster::ConstructEmpty(Raster::R16, k_blockSize);
        // Nodes stay below 10, so frame and node do not collide: frame 1, node 3 gives 14.
        const unsigned seed = 1 + node + 10 * frame + 1000 * version;
        std::mt19937 noise(seed);
        for (int z = 0; z < k_blockSize.z; ++z)
            for (int y = 0; y < k_blockSize.y; ++y)
                for (int x = 0; x < k_blockSize.x; ++x)
                    block.Row<uint16_t>(y, z)[x] = static_cast<uint16_t>(node % 2 ? noise() : seed + x);
        return block;
    }

    static bool Same(const Raster& a, const Raster& b)
    {
        return a.Valid() && b.Valid() && a.GetSize() == b.GetSize() && a.GetDataType() == b.GetDataType() &&
               std::memcmp(a.GetData(), b.GetData(), a.GetDataSize()) == 0;
    }

    static bool WriteFrame(ProjectIO::Project& project, int frame)
    {
        bool written = true;
        // Counts down so that the root is written last; tests rely on this order. After a failed
        // write the remaining blocks are skipped.
        for (int node = k_nodeCount; node-- > 0;)
            written = written && project.WriteBlock(MakeBlock(frame, node), frame, node);
        return written;
    }

    // A repeated frame shows the blocks of an earlier one, so the frame to compare with is given
    // separately.
    static bool ShowsFrame(ProjectIO::Project& project, int frame, int original)
    {
        bool same = true;
        for (int node = 0; node < k_nodeCount; ++node)
            same = same && Same(project.GetBlockSynchronous(frame, node, {}, false), MakeBlock(original, node));
        return same;
    }

    ProjectIO::Project Begin(int frameCount = 1)
    {
        ProjectIO::Project project = ProjectIO::CreateProject(m_folder, "cells");
        project.Init(ProjectIO::UINT16, ProjectIO::SingleChannel, k_blockSize, frameCount, 1);
        return project;
    }

    ProjectIO::Project Convert(int frameCount = 1)
    {
        ProjectIO::Project project = Begin(frameCount);
        for (int frame = 0; frame < frameCount; ++frame)
            WriteFrame(project, frame);
        project.FinilizeConversion();
        return project;
    }

    ProjectIO::Project Open() { return ProjectIO::OpenProject(File(".qzg")); }
    fs::path File(const std::string& suffix) const { return m_folder / "cells" / ("cells" + suffix); }

    static std::string Load(const fs::path& path) { return ZR::ReadWholeFile(path).value(); }
    static void Save(const fs::path& path, const std::string& bytes)
    {
        // The stream is a temporary and closes with this statement, so the file is complete before
        // anyone reopens it.
        std::ofstream(path.string(), std::ios::binary) << bytes;
    }

    const fs::path m_folder = fs::canonical(fs::temp_directory_path()) / fs::unique_path("store-%%%%%%%%");
};
