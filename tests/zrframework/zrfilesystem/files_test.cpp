/*
 * Tests file handles on disk and in memory, the replacing of files, the confining of names to a
 * folder, and the lookups of FileSystem in user folders, archives and search paths. Most disk work
 * uses relative paths under names that differ from test to test. FileSystem is used through static
 * calls, and the archives and search path that one test adds are not taken away here, so tests
 * that run later still see them.
 */
#include "support/base/noassertions.h"
#include "support/platform/scopedenvironment.h"
#include "zrframework/zrfilesystem/zrfilehooks.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace testing;
using namespace std::string_literals;
using namespace ZR;

namespace
{
FileHandle OpenOnDisk(const fs::path& path, IFile::MODE mode)
{
    return FileSystem::OpenFile(path, mode, Location::WorkingDir);
}

// Rewinds first, so the result does not depend on the position but the position changes. A failed
// read gives a marker that cannot be mistaken for an empty file.
std::string ReadText(const FileHandle& file)
{
    std::string text;
    file.Seek(0);
    return file.ReadAll(text) ? text : "<unreadable>";
}

std::vector<std::string> ListNames(const std::string& pattern)
{
    std::vector<std::string> names;
    EXPECT_TRUE(FileSystem::GetFileList(pattern, names)) << pattern;
    return names;
}

// Runs each test on a file on disk (true) and on one in memory (false), which have to behave
// alike.
struct EveryGrowableFile : TestWithParam<bool>
{
    FileHandle file = GetParam() ? OpenOnDisk("growable.bin", IFile::FILE_WRITE_UPDATE) : FileHandle::CreateInMemory();
};

TEST_P(EveryGrowableFile, MixesReadsWritesAndSeeks)
{
    ASSERT_TRUE(file.WriteString("abcdef"));
    EXPECT_EQ(file.GetSize(), 6u);
    file.Seek(1);
    char bytes[10] = {};
    // Reading two bytes from 1 leaves the position at 3, so the write replaces `d`.
    EXPECT_TRUE(file.Read(bytes, 2));
    EXPECT_TRUE(file.WriteString("X"));

    size_t count = 0;
    // Only two of the ten bytes are left: the read fails, but still delivers them with their count
    // and stops at the end.
    EXPECT_FALSE(file.Read(bytes, 10, &count));
    EXPECT_EQ(std::string(bytes, count), "ef");
    EXPECT_EQ(file.Tell(), 6u);

    // Writing past the end fills the gap with zeros: 6 + 94 + 1 bytes.
    file.Seek(100);
    EXPECT_TRUE(file.WriteBool(true));
    EXPECT_EQ(ReadText(file), "abcXef" + std::string(94, '\0') + '\1');
    // Position plus length would wrap round to 1 here, so a bounds check on that sum would wrongly
    // pass.
    file.Seek(SIZE_MAX);
    EXPECT_FALSE(file.Read(bytes, 2));
}

TEST_P(EveryGrowableFile, RoundTripsCompressedBlocksAndRefusesDamagedOnes)
{
    const std::string zeros(4096, '\0');
    // Three bytes do not get smaller, so they are stored as they are behind a length of -1. That
    // block takes 4 + 3 bytes; the second has its length at 7 and its data from 11.
    ASSERT_TRUE(file.WriteCompressed("raw", 3) && file.WriteCompressed(zeros.data(), zeros.size()));
    const std::string stored = ReadText(file);
    EXPECT_THAT(stored, StartsWith("\xFF\xFF\xFF\xFFraw"));

    std::string block(4096, 'x');
    size_t count = 0;
    EXPECT_TRUE(file.ReadCompressed(block.data(), 3) && file.ReadCompressed(block.data(), block.size(), &count));
    EXPECT_EQ(block, zeros);
    // The count is the size of the compressed data, not of the 4096 bytes it unpacks to.
    EXPECT_EQ(count, stored.size() - 11);

    // Overwrites the start of the compressed data and leaves its length intact.
    file.Seek(11);
    file.WriteInt(-1);
    file.Seek(7);
    EXPECT_FALSE(file.ReadCompressed(block.data(), block.size()));
    // The length reads as 2147483647 with no data behind it.
    EXPECT_FALSE(FileHandle::ViewOf("\xFF\xFF\xFF\x7F").ReadCompressed(block.data(), block.size()));

    const NoAssertions noAssertions;
    file.Seek(0);
    // 2^31 is one more than a signed 32-bit length can hold, and it must be refused before the
    // 4096-byte block is overrun.
    EXPECT_FALSE(file.ReadCompressed(block.data(), size_t{1} << 31));
}

INSTANTIATE_TEST_SUITE_P(, EveryGrowableFile, Bool());

TEST(Files, ReportWhatTheyCannotDo)
{
    // On Linux a folder can be opened for reading like a file, so it takes a check of its own to
    // refuse it.
    EXPECT_FALSE(OpenOnDisk(".", IFile::FILE_READ).Valid());
    EXPECT_FALSE(OpenOnDisk("mode.bin", static_cast<IFile::MODE>(7)).Valid());
    EXPECT_FALSE(FileHandle().WriteInt(1));
    EXPECT_FALSE(FileHandle::ViewOf("four").WriteInt(1));

    FileHandle fixed = FileHandle::CopyOf("abc");
    EXPECT_FALSE(fixed.WriteInt(1));
    EXPECT_EQ(fixed.GetView(), "abc");

    // Every write to /dev/full fails for want of space, but buffering hides that until a flush.
    // GetSize in between must not lose the error.
    FileHandle fullDisk = OpenOnDisk("/dev/full", IFile::FILE_WRITE);
    fullDisk.WriteString("buffered");
    fullDisk.GetSize();
    EXPECT_FALSE(fullDisk.FlushChecked());
}

TEST(ConfineToFolder, RefusesEveryWayOut)
{
    // Backslashes separate folders just as slashes do. The last name holds a null character,
    // behind which a C function would see only `..`.
    for (const std::string& name :
         {""s, "."s, ".."s, "../x"s, "a/../../x"s, "a\\..\\..\\x"s, "/etc/x"s, "\\x"s, "..\0x"s})
        EXPECT_EQ(ConfineToFolder("safe", name), std::nullopt) << name;
    // `..b` is an ordinary name and not a step up, while `.` and the doubled slash drop out.
    EXPECT_EQ(ConfineToFolder("safe", "./a\\..b//c"), fs::path("safe/a/..b/c"));
    EXPECT_FALSE(IsPlainFileName("a/b"));
}

TEST(ReplaceFile, KeepsTheOldContentsUnlessAllWentWell)
{
    ASSERT_TRUE(ReplaceFile("replaced/file", "old"));
    fs::permissions("replaced/file", fs::owner_read | fs::owner_write);

    // The write succeeds and the callback then returns false, so the new contents must be dropped.
    EXPECT_FALSE(ReplaceFile("replaced/file", [](FileHandle& file) { return !file.WriteString("half"); }));
    EXPECT_THROW(ReplaceFile("replaced/file", [](FileHandle&) -> bool { throw 1; }), int);
    fs::create_symlink("/dev/full", "full");
    // Here the new contents are written through a link to /dev/full, so the failure comes from the
    // device and not from the callback.
    EXPECT_FALSE(ReplaceFile("replaced/file", "no room", "full"));
    EXPECT_EQ(ReadWholeFile("replaced/file"), "old");
    // None of the failures may leave a temporary file behind.
    EXPECT_THAT(ListNames("replaced/*"), ElementsAre("file"));

    // Replacing through a link changes the file it points to, which also keeps the permissions set
    // above.
    fs::create_symlink("replaced/file", "link");
    EXPECT_TRUE(ReplaceFile("link", "new"));
    EXPECT_EQ(ReadWholeFile("replaced/file"), "new");
    EXPECT_EQ(fs::status("replaced/file").permissions(), fs::owner_read | fs::owner_write);
}

TEST(FileSystem, CreatesTheUsersFoldersOnDemand)
{
    const fs::path home = fs::absolute("Zoë");
    const ScopedEnvironment variable("HOME", home.string());

    const FileHandle missing = FileSystem::OpenFile("config.xml", IFile::FILE_READ, Location::LocalAppData);
    // An invalid handle still knows its path, so a caller can say where it looked.
    EXPECT_FALSE(missing.Valid());
    EXPECT_EQ(missing.GetPath(), home / ".local/state/Tevoran/config.xml");
    // Asking for `Exports`, even just to read, must leave a folder of that name.
    FileSystem::OpenFile("Exports", IFile::FILE_READ, Location::Documents);
    EXPECT_TRUE(fs::is_directory(home / "Documents/Tevoran/Exports"));

    EXPECT_TRUE(FileSystem::OpenFile("a/notes", IFile::FILE_WRITE, Location::Documents).WriteString("text"));
    EXPECT_TRUE(FileSystem::Rename("a", "b", Location::Documents));
    FileSystem::Delete("", Location::Documents);
    EXPECT_TRUE(FileSystem::IsNonEmptyFile("b/notes", Location::Documents));
    // An absolute path is returned as it is, whatever the location.
    EXPECT_EQ(FileSystem::GetAbsolutePath("/x/y", Location::UserVideos), "/x/y");
    FileSystem::Delete("b", Location::Documents);
    EXPECT_FALSE(FileSystem::IsDirectory("b", Location::Documents));
}

TEST(FileSystem, FindsResourcesInArchivesBeforeFolders)
{
    for (const std::string text : {"first", "second"})
    {
        const FileHandle archive = FileHandle::CreateInMemory();
        {
            // Finish is not called, so the archive is completed when the writer goes out of scope,
            // which must happen before the reader is made.
            ZipWriter writer(archive);
            writer.AddDirectory("fonts/");
            writer.AddFile("fonts/a.ttf", FileHandle::CopyOf(text), ZipLZ4);
            writer.AddFile("fonts/empty", FileHandle::CopyOf(""), ZipLZ4);
        }
        FileSystem::AddArchive(std::make_shared<ZipReader>(archive));
    }
    ReplaceFile("search/fonts/a.ttf", "hidden");
    ReplaceFile("search/fonts/b.ttf", "loose");
    FileSystem::AddResourcesSearchPath("search");

    // The archive added first wins over the second and over the loose file; `b.ttf` is found in
    // the folder because no archive has it.
    EXPECT_EQ(ReadText(FileSystem::OpenFile("fonts/a.ttf")), "first");
    EXPECT_EQ(ReadText(FileSystem::OpenFile("fonts/b.ttf")), "loose");
    EXPECT_FALSE(FileSystem::OpenFile("Fonts/a.ttf").Valid());
    EXPECT_TRUE(FileSystem::IsNonEmptyFile("fonts/a.ttf"));
    EXPECT_FALSE(FileSystem::IsNonEmptyFile("fonts/empty"));
    // The name appears once although both archives hold it, and the loose `b.ttf` is not listed.
    EXPECT_THAT(ListNames("fonts/*.ttf"), ElementsAre("a.ttf"));

    void* stream = FileOpenHook("fonts/a.ttf", "rb");
    ASSERT_NE(stream, nullptr);
    char tail[4] = {};
    // Two bytes before the end of `first` leaves `st`. Three are asked for and two are counted, so
    // the last byte of `tail` stays zero and ends the string.
    EXPECT_EQ(FileSeekHook(stream, -2, SEEK_END), 0);
    EXPECT_EQ(FileReadHook(tail, 1, 3, stream), 2u);
    EXPECT_STREQ(tail, "st");
    EXPECT_EQ(FileCloseHook(stream), 0);
    EXPECT_EQ(FileOpenHook("fonts/c.ttf", "rb"), nullptr);
}

TEST(FileSystem, ListsIgnoringCaseAndCopiesTreesWithoutLoss)
{
    for (const char* name : {"tree/b.tif", "tree/C.tif", "tree/A.tif", "tree/sub/d.txt"})
        ReplaceFile(name, name);
    // Ordering by byte value would put `C.tif` before `b.tif`.
    EXPECT_THAT(ListNames("tree/*.tif"), ElementsAre("A.tif", "b.tif", "C.tif"));

    EXPECT_TRUE(FileSystem::CopyChecked("tree", Location::WorkingDir, "copy"));
    EXPECT_EQ(ReadWholeFile("copy/sub/d.txt"), "tree/sub/d.txt");
    // The copy would become part of its own source and never come to an end.
    EXPECT_FALSE(FileSystem::CopyChecked("tree", Location::WorkingDir, "tree/sub/again"));
    // Copying a file onto itself must not empty it first.
    FileSystem::Copy("tree/b.tif", Location::WorkingDir, "tree/b.tif");
    EXPECT_EQ(ReadWholeFile("tree/b.tif"), "tree/b.tif");
    EXPECT_THROW(FileSystem::MkDir("no/parent"), fs::filesystem_error);
}

TEST(FileSystem, GrantsEveryUserReadAndWriteOfOneFileOrFolderAndNothingElse)
{
    fs::create_directories("shared/inner");
    ReplaceFile("shared/notes.txt", "notes");
    ReplaceFile("shared/run.sh", "true");
    ReplaceFile("shared/inner/deep.txt", "deep");
    ASSERT_EQ(mkfifo("shared/pipe", 0600), 0);
    ReplaceFile("private.txt", "private");
    fs::create_symlink("../private.txt", "shared/link");

    // Read and write are added for everyone. Only a folder also gains the right to enter, 0700 to
    // 0777, since its files could not be reached without it.
    const struct
    {
        const char* path;
        fs::perms before, after;
    } cases[] = {
        {"shared/notes.txt", fs::perms(0600), fs::perms(0666)},
        {"shared/run.sh", fs::perms(0740), fs::perms(0766)}, // Only the owner may still run it.
        {"shared", fs::perms(0700), fs::perms(0777)},
        {"shared/inner", fs::perms(0750), fs::perms(0750)}, // What the folder holds is left.
        {"shared/inner/deep.txt", fs::perms(0600), fs::perms(0600)},
        {"shared/pipe", fs::perms(0600), fs::perms(0600)},
        {"private.txt", fs::perms(0400), fs::perms(0400)}, // Not through a link to it.
    };
    // Set explicitly, so that the starting permissions do not depend on the umask.
    for (const auto& row : cases)
        fs::permissions(row.path, row.before);

    FileSystem::GrantAllUsersFilePermission("shared/notes.txt");
    FileSystem::GrantAllUsersFilePermission("shared/run.sh");
    FileSystem::GrantAllUsersFilePermission("shared");
    FileSystem::GrantAllUsersFilePermission("shared/pipe");
    FileSystem::GrantAllUsersFilePermission("shared/link");
    EXPECT_NO_THROW(FileSystem::GrantAllUsersFilePermission("shared/missing"));

    for (const auto& row : cases)
        EXPECT_EQ(fs::status(row.path).permissions(), row.after) << row.path;
}
} // namespace
