/*
 * Tests the libraries that keep their entries in a binary record file: Python scripts,
 * teleprompter scripts and shader settings. Each test changes a library, reloads it, and compares
 * names, order or the exact bytes on disk. The expected bytes are string literals with the s
 * suffix, since a plain literal would end at its first zero byte.
 */
#include "datalibraries/librarytest.h"
#include "datalibraries/pythonscriptlibrary.h"
#include "datalibraries/shadersettinglibrary.h"
#include "datalibraries/teleprompterscriptlibrary.h"

using namespace std::string_literals;
using testing::ElementsAre;
using RecordLibraryTest = LibraryTest;

TEST_F(RecordLibraryTest, PythonScriptsAreDiscoveredThenOrderedByTheRecords)
{
    for (const char* file : {"b.py", "a.py", "c.py", "notes.txt"})
        Write(fs::path("pythonScripts") / file);
    PythonScriptLibrary library;
    library.ReloadLibrary();

    // The four calls that follow change nothing: a is already first, c is already last, one name
    // is unknown and one leaves the folder. The flag must therefore stay clear.
    library.SetIsDirty(false);
    library.DecreasePosition("a");
    library.IncreasePosition("c");
    library.IncreasePosition("unknown");
    EXPECT_FALSE(library.AddScript("../outside", ""));
    EXPECT_FALSE(library.GetIsDirty());

    library.IncreasePosition("a");
    library.ReloadLibrary();
    EXPECT_THAT(library.GetScriptNames(), ElementsAre("b", "a", "c"));
    library.RemoveScript("b");
    library.RemoveScript("c");
    EXPECT_FALSE(Exists("pythonScripts/b.py"));
    // Numbers are 32-bit with the low byte first: one record, a name of length 1, then a path of
    // length 15 (octal 17), stored without its .py extension.
    EXPECT_EQ(Read("pythonScripts/PythonScriptRecords.bin"), "\1\0\0\0\1\0\0\0a\17\0\0\0pythonScripts/a"s);
}

TEST_F(RecordLibraryTest, TeleprompterScriptsAreNeverOverwrittenByAccident)
{
    TeleprompterScriptLibrary library;
    library.ReloadLibrary();
    ASSERT_TRUE(library.CreateScript("Intro", "Hello"));
    // Octal 21 is 17, the length of "scripts/Intro.txt". Unlike the Python records, the path keeps
    // its extension.
    EXPECT_EQ(Read("scripts/ScriptRecords.bin"), "\1\0\0\0\5\0\0\0Intro\21\0\0\0scripts/Intro.txt\0\0\0\0"s);

    EXPECT_FALSE(library.CreateScript("Intro", "other"));
    EXPECT_FALSE(library.CreateScript("../Outside", "other"));
    library.CreateScript("End", "Bye");
    // Intro is taken, so this rename is refused and End keeps its name, which is what lets the
    // next rename find it.
    library.RenameScript("End", "Intro");
    library.RenameScript("End", "Outro");
    library.ReplaceScriptText("Outro", "Thanks");
    library.ReloadLibrary();

    EXPECT_THAT(library.GetScriptNames(), ElementsAre("Intro", "Outro"));
    EXPECT_EQ(Read("scripts/Intro.txt"), "\5\0\0\0Hello"s);
    EXPECT_EQ(library.GetScript("Outro"), "Thanks");
    EXPECT_THROW(library.GetScript("End"), std::runtime_error);
}

TEST_F(RecordLibraryTest, DamagedRecordsAreSetAside)
{
    // Read with the low byte first, the count is 2147483647, far more than the file could hold.
    // The library has to start empty and keep these bytes under another name.
    const std::string hugeCount = "\xFF\xFF\xFF\x7F and little else";
    Write("shaderSettings/ShaderSettingRecords.bin", hugeCount);
    ShaderSettingLibrary library;
    library.ReloadLibrary();

    EXPECT_TRUE(library.GetShaderSettingNames().empty());
    EXPECT_EQ(Read("shaderSettings/ShaderSettingRecords.bin.damaged"), hugeCount);
}

TEST_F(RecordLibraryTest, LooksTravelBetweenProjectsAndExperiments)
{
    ProjectIO::Project source = ProjectIO::OpenProject(MakeProject(m_home, "Source"));
    // The experiment's name itself ends in "renders", so "my renders::renders::Surface" contains
    // "renders::" twice. Only the leading experiment name may be exchanged for "default".
    source.AddExperiment("my renders");
    source.SetExperiment("my renders");
    ProjectIO::DBAccessor from = source.GetDBAccessor();
    from.PutString("my renders::activeRenderer", "Surface");
    from.PutInt("palette", 3);
    from.PutString("my renders::renders::Surface", "look");
    from.PutIntList("my renders::colorSwitch::", {1, 0});

    // A record of version 1 named "o", which has no colours.
    Write("shaderSettings/ShaderSettingRecords.bin", "\1\0\0\0\1\0\0\0\1\0\0\0o\0\0\0\0\7\0\0\0\0\0\0\0"s);
    ShaderSettingLibrary library;
    library.ReloadLibrary();
    library.AddShaderSetting("new", source);
    // Sends both settings through the disk, so "new" is loaded from its saved record.
    library.ReloadLibrary();

    ProjectIO::Project target = ProjectIO::OpenProject(MakeProject(m_home, "Target"));
    const ProjectIO::DBAccessor to = target.GetDBAccessor();
    library.LoadShaderSetting("new", target);
    EXPECT_EQ(to.GetString("default::activeRenderer"), "Surface");
    EXPECT_EQ(to.GetString("default::renders::Surface"), "look");
    EXPECT_EQ(to.GetInt("palette", 0), 3);

    // This setting has no colours, so the palette changes to 7 while the colour switches loaded
    // with "new" stay as they were.
    library.LoadShaderSetting("o", target);
    EXPECT_EQ(to.GetInt("palette", 0), 7);
    EXPECT_THAT(to.GetIntList("default::colorSwitch::"), ElementsAre(1, 0));
}
