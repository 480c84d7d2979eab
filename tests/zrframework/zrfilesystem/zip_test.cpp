/*
 * Tests writing zip archives and reading them back. The helper Zip fills an archive in memory and
 * returns its bytes, which the tests then read, cut short, damage, unpack to disk or hand to
 * Python. The writer and the reader must be given the same key for scrambled entries, while plain
 * ones need none.
 */
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"

#include <gmock/gmock.h>

#include <thread>

using namespace testing;
using namespace ZR;

namespace
{
// Gives exactly `length` characters that compress well without being a single run: MakeText(10) is
// `voxel 0vox`.
std::string MakeText(size_t length)
{
    std::string text;
    while (text.size() < length)
        text += "voxel " + std::to_string(text.size() % 97);
    return text.substr(0, length);
}

std::string Zip(const std::function<void(ZipWriter&)>& fill)
{
    const FileHandle file = FileHandle::CreateInMemory();
    ZipWriter writer(file, "key");
    fill(writer);
    // The bytes are complete only after Finish, so they are copied out after it.
    EXPECT_TRUE(writer.Finish());
    return std::string(file.GetView());
}

using EveryMethod = TestWithParam<std::tuple<ZipMethod, bool>>;

TEST_P(EveryMethod, RoundTripsThroughMemoryAndDisk)
{
    const auto [method, scrambled] = GetParam();
    const std::map<std::string, std::string> files = {
        {"empty", ""}, {"a/one", "1"}, {"a/µé/Größe.txt", MakeText(999)}, {"a/脳€.raw", std::string(1500000, '\0')}};
    const std::string bytes = Zip([&](ZipWriter& writer) {
        writer.AddDirectory("a/");
        writer.AddDirectory("a/µé/");
        for (const auto& [name, contents] : files)
            writer.AddFile(name, FileHandle::CopyOf(contents), method, scrambled);
    });
    // Scrambling hides the names too, not just the contents.
    EXPECT_EQ(bytes.find("a/one") == std::string::npos, scrambled);
    // The 1500000 zeros decide the size: stored, they alone reach it, while either compression
    // makes them far smaller.
    EXPECT_EQ(bytes.size() > 1500000, method == ZipStored);
    EXPECT_EQ(ZipReader(FileHandle::ViewOf(bytes), "other").FileExists("a/one"), !scrambled);

    const fs::path folder = fs::unique_path();
    ASSERT_TRUE(ReplaceFile(folder / "a.zr", bytes));
    ZipReader reader(FileSystem::OpenFile(folder / "a.zr", IFile::FILE_READ, Location::WorkingDir), "key");
    EXPECT_TRUE(reader.UnzipToChecked(folder));
    // Folders are looked up with a closing slash, and a backslash counts as a slash. Case matters,
    // and a folder is not a file.
    EXPECT_TRUE(reader.DirExists("a/") && reader.FileExists("a\\one"));
    EXPECT_FALSE(reader.FileExists("a") || reader.FileExists("A/one"));

    // All the threads share one reader. The vector is declared after it and so destroyed first,
    // which joins the threads while the reader still exists.
    std::vector<std::jthread> threads;
    for (const auto& file : files)
        threads.emplace_back([&] {
            const FileHandle entry = reader.OpenFile(file.first);
            EXPECT_TRUE(entry.Valid() && entry.GetView() == file.second) << file.first;
            EXPECT_TRUE(ReadWholeFile(folder / file.first) == file.second) << file.first;
        });
}

TEST_P(EveryMethod, SurvivesEveryTruncationAndEveryDamagedByte)
{
    const auto [method, scrambled] = GetParam();
    const std::string bytes = Zip([&](ZipWriter& writer) {
        writer.AddDirectory("a/");
        writer.AddFile("a/b", FileHandle::CopyOf(MakeText(200)), method, scrambled);
    });
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Every shorter prefix must be refused, since the end of a zip file holds the record that
        // leads to its directory.
        EXPECT_FALSE(ZipReader(FileHandle::CopyOf(bytes.substr(0, i)), "key").IsValid()) << i;
        // Flips the lowest bit, the highest bit and all the bits of one byte.
        for (const char flipped : {'\x01', '\x80', '\xFF'})
        {
            std::string damaged = bytes;
            damaged[i] ^= flipped;
            // The reader is a temporary and gone by the next line, so the entry must not depend on
            // it. `damaged` is viewed and not copied, so it has to outlive the entry.
            const FileHandle entry = ZipReader(FileHandle::ViewOf(damaged), "key").OpenFile("a/b");
            // Some damage may go unnoticed, so refusal is not demanded; but an entry that does
            // open must have its full size.
            EXPECT_TRUE(!entry.Valid() || entry.GetSize() == 200) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zip, EveryMethod, Combine(Values(ZipStored, ZipDeflate, ZipLZ4), Bool()));

TEST(Zip, UnzipsNothingOutsideTheFolder)
{
    // Even the absolute path points into `jail`, so that the listing below would show a file
    // written there.
    const std::string absolute = fs::absolute("jail/absolute").string();
    const std::string bytes = Zip([&](ZipWriter& writer) {
        for (const char* name : {"../", "../../", "a/", "a/../", "a/../../", "/"})
            writer.AddDirectory(name);
        for (const char* name : {"../x", "../../x", "a/../../x", "..\\y", "..", absolute.c_str(), "a/good"})
            writer.AddFile(name, FileHandle::CopyOf("text"), ZipStored);
    });
    // Refused names make the result false, yet the good entry is still unpacked. With the target
    // two levels down, `../x` and `../../x` would also land inside `jail`.
    EXPECT_FALSE(ZipReader(FileHandle::ViewOf(bytes)).UnzipToChecked("jail/in/side"));

    std::vector<std::string> written;
    for (const fs::path& path : fs::recursive_directory_iterator("jail"))
        written.push_back(path.string());
    // The iterator's order is unspecified, but each folder here holds a single entry, so only one
    // order is possible.
    EXPECT_THAT(written, ElementsAre("jail/in", "jail/in/side", "jail/in/side/a", "jail/in/side/a/good"));
}

TEST(Zip, IsReadByPython)
{
    // Python's own reader checks that names outside ASCII are marked as UTF-8. LZ4 is left out
    // because Python's zipfile does not read it.
    ReplaceFile("flat.zip", Zip([](ZipWriter& writer) {
                    writer.AddFile("Größe", FileHandle::CopyOf("stored"), ZipStored);
                    writer.AddFile("脳", FileHandle::CopyOf(std::string(5000, 'd')), ZipDeflate);
                }));
    ReplaceFile("check.py", "import zipfile\n"
                            "z = zipfile.ZipFile('flat.zip')\n"
                            "assert {n: z.read(n) for n in z.namelist()} == {'Größe': b'stored', '脳': b'd' * 5000}\n");
    // A failed assertion in the script makes Python exit with a code other than 0.
    EXPECT_EQ(std::system("python3 check.py"), 0);
}

TEST(Zip, WriterOwnsUpToWhatIsMissing)
{
    // What AddFile returns is not looked at, so Finish has to remember an earlier failure.
    const auto completes = [](const FileHandle& target, const std::string& name, const FileHandle& source, int method) {
        ZipWriter writer(target);
        writer.AddFile(name, source, method);
        return writer.Finish();
    };
    const FileHandle text = FileHandle::CopyOf("text");
    EXPECT_FALSE(
        completes(FileSystem::OpenFile("/dev/full", IFile::FILE_WRITE, Location::WorkingDir), "a", text, ZipStored));
    // The source is an invalid handle, so there is nothing to store under the name.
    EXPECT_FALSE(completes(FileHandle::CreateInMemory(), "a", FileHandle(), ZipStored));
    // The writer does not offer this method.
    EXPECT_FALSE(completes(FileHandle::CreateInMemory(), "a", text, 12));
    // A name of 1024 characters is too long for the writer.
    EXPECT_FALSE(completes(FileHandle::CreateInMemory(), std::string(1024, 'a'), text, ZipStored));
}
} // namespace
