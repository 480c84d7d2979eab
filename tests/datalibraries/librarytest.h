/*
 * Gives each test a home folder of its own by pointing the environment there while the fixture
 * lives, with helpers to read, write and make files in it.
 */
#pragma once

#include "datalibraries/reference.h"
#include "datalibraries/storage/libraryfiles.h"
#include "projectfileio/project.h"
#include "support/platform/scopedenvironment.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

/// A test with empty libraries. Relative paths are library paths.
class LibraryTest : public testing::Test
{
protected:
    // Members of derived fixtures, such as an open database, are already destroyed here, while the
    // environment still points to the folder.
    ~LibraryTest() override { fs::remove_all(m_home); }

    static fs::path At(const fs::path& path) { return LibraryFiles::Locate(path); }
    static bool Exists(const fs::path& path) { return fs::exists(At(path)); }
    // A missing file gives a text that shows up in a failed comparison.
    static std::string Read(const fs::path& path) { return ZR::ReadWholeFile(At(path)).value_or("(missing)"); }
    static fs::path Write(const fs::path& path, std::string_view contents = "x")
    {
        EXPECT_TRUE(ZR::ReplaceFile(At(path), contents));
        return At(path);
    }

    static fs::path MakeProject(const fs::path& folder, const std::string& name)
    {
        fs::create_directories(folder);
        ProjectIO::Project project = ProjectIO::CreateProject(folder, name, true);
        // One blank frame of 8 x 8 x 8 voxels; its block is written before the conversion is
        // finished.
        project.Init(ProjectIO::UINT16, ProjectIO::SingleChannel, glm::ivec3(8), 1, 0);
        project.WriteBlock(Raster::ConstructEmpty(Raster::R16, glm::ivec3(8)), 0, 0);
        project.FinilizeConversion();
        return folder / (name + ".qzg");
    }

    /// The picture that reference.py embeds.
    static Raster MakePreview()
    {
        Raster picture = Raster::ConstructEmpty(Raster::R8, {2, 2, 1});
        // Gives the rows 1 2 and 3 4: i = 2 goes to row 1, column 0.
        for (int i = 0; i < 4; ++i)
            picture.Row<uint8_t>(i / 2)[i % 2] = static_cast<uint8_t>(i + 1);
        return picture;
    }

    // Must stay declared before the variables below, which are initialised from it.
    const fs::path m_home = fs::temp_directory_path() / fs::unique_path();

private:
    ScopedEnvironment m_homeVariable{"HOME", m_home.string()};
    // Set along with HOME, since these two take precedence over it where they exist.
    ScopedEnvironment m_dataVariable{"XDG_DATA_HOME", (m_home / "data").string()};
    ScopedEnvironment m_configVariable{"XDG_CONFIG_HOME", (m_home / "config").string()};
};
