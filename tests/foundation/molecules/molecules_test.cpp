/*
 * Follows molecules from text to picture: two readers parse the same small structure from
 * different formats, a record file stores the result, a downloader fetches structures from a local
 * server, and a project embeds one to draw and pick it. The tests share the identifier "1abc",
 * whose record is a file in the program data folder. Error messages go to scripted dialogs, where
 * a test can read them or see that there were none.
 */
#include "configsettings/configmanager.h"
#include "foundation/molecules/manager/pdbmanager.h"
#include "foundation/molecules/mmcifreader.h"
#include "foundation/molecules/moleculardownloader.h"
#include "foundation/molecules/pdbreader.h"
#include "interactiveobject/objectscene.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "support/application/volumetest.h"
#include "support/data/loopbackserver.h"
#include "support/platform/scripteddialogs.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <future>

namespace
{
// Chain A, then B, then A again.
const std::string k_pdb = "ATOM      1  N   GLY A   1     -10.000   0.000   0.000  1.00  0.00           N\n"
                          "ATOM      2  CA  GLY A   1      -3.000   0.000   4.000\n"
                          "ATOM      3  C   GLY B   1       3.000   0.000   4.000  1.00  0.00           C\n"
                          "ATOM      4  O   GLY B   1      10.000   0.000   0.000  1.00  0.00           O\n"
                          "HETATM    5 CA    CA A  -2       0.000   0.000  -8.000\n"
                          "CONECT    2    3   99\n"
                          "CONECT    3    2\n";

// Holds the same five atoms and the same bond between chains as the text above, with numbers in
// other spellings: -1e1 is -10, and +3.0(2) is 3 with its uncertainty in brackets.
const std::string k_cif = "data_x loop_ _atom_site.id _atom_site.label_atom_id _atom_site.auth_comp_id\n"
                          "_atom_site.label_asym_id _atom_site.auth_seq_id _atom_site.Cartn_x _atom_site.Cartn_y\n"
                          "_atom_site.Cartn_z _atom_site.type_symbol\n"
                          "1 N GLY A 1 -1e1 0 0 N\n2 CA GLY A 1 -3 0 4 C\n3 C GLY B 1 +3.0(2) 0 4 C\n"
                          "4 O GLY B 1 10 0 0 O\n5 CA CA A -2 0 0 -8 CA\n"
                          "_struct_conn.ptnr1_label_atom_id CA _struct_conn.ptnr1_auth_seq_id 1\n"
                          "_struct_conn.ptnr1_label_asym_id A _struct_conn.ptnr2_label_atom_id C\n"
                          "_struct_conn.ptnr2_auth_seq_id 1 _struct_conn.ptnr2_label_asym_id B\n";

class MoleculeTest : public VolumeTest
{
protected:
    // Both readers use the same file name, so a later call overwrites the text of the earlier one.
    // The result is null if the text cannot be parsed.
    static const Molecule* Read(MoleculeReader& reader, const std::string& text)
    {
        ZR::ReplaceFile(fs::absolute("structure"), text);
        return reader.Parse("structure");
    }

    static fs::path RecordPath() { return ZR::FileSystem::GetAbsolutePath("1ABC.bin", ZR::Location::ProgramData); }

    PDBReader m_pdb;
    MmcifReader m_cif;
    ScriptedDialogs m_dialogs;
};

TEST_F(MoleculeTest, BothFormatsGiveEachResidueItsBondsOnce)
{
    // The same text with lone carriage returns as line ends has to give the same molecule.
    std::string carriageReturns = k_pdb;
    std::ranges::replace(carriageReturns, '\n', '\r');
    const std::pair<MoleculeReader*, std::string> sources[] = {
        {&m_pdb, k_pdb}, {&m_pdb, carriageReturns}, {&m_cif, k_cif}};
    for (const auto& [reader, text] : sources)
    {
        const Molecule* molecule = Read(*reader, text);
        // Chain A appears before and after B, yet its parts join into one chain, so there are two
        // and not three.
        ASSERT_TRUE(molecule && molecule->chains.size() == 2) << text;
        const Chain &a = molecule->chains[0], &b = molecule->chains[1];

        // The two atoms are sqrt(49 + 16), about 8, apart, too far for a bond found by nearness.
        EXPECT_EQ(a.residues.at(0).bonds.size(), 1u);
        EXPECT_EQ(b.residues.at(0).bonds.size(), 1u);
        EXPECT_EQ(a.residues.at(1).sequence, -2);
        EXPECT_EQ(a.atoms.at(0).element.symbol.View(), "N ");
        // Two atoms are called CA: one is a carbon of the residue, the other calcium. In the first
        // format neither line states its element, so the reader has to tell them apart by other
        // means.
        EXPECT_EQ(a.atoms.at(1).element.symbol.View(), "C ");
        EXPECT_EQ(a.atoms.at(2).element.symbol.View(), "CA");
        // The bond is listed from both ends but must be kept once, and atom 99 does not exist and
        // is passed over.
        ASSERT_EQ(molecule->bonds.size(), 1u);
        EXPECT_EQ(molecule->bonds[0].second.position, glm::vec3(3, 0, 4));
    }
}

TEST_F(MoleculeTest, AMalformedFileIsReportedWithItsLine)
{
    // The text has seven lines, so the added one, which lacks its third coordinate, is the eighth.
    EXPECT_EQ(Read(m_pdb, k_pdb + "HETATM    6  O   HOH A   3               0.000   0.000\n"), nullptr);
    EXPECT_THAT(m_dialogs.messages.at(0).text, testing::HasSubstr("HETATM record is malformed on line 8."));
}

TEST_F(MoleculeTest, ARecordHasItsFixedSizeAndNoTruncationOfItReads)
{
    ASSERT_TRUE(MoleculeFiles::WriteMolecule("1abc", *Read(m_pdb, k_pdb)));
    const std::string record = *ZR::ReadWholeFile(RecordPath());
    // The molecule has 2 chains, 3 residues, 5 atoms and 3 bonds, two of them within residues. The
    // sum is 1133 bytes.
    EXPECT_EQ(record.size(), 16u + 2 * 14 + 3 * 23 + 3 * 4 + (2 * 5 + 2 * 3) * 63);
    EXPECT_EQ(MoleculeFiles::ReadMolecule("1abc")->CountAtoms(), 5u);

    // Tries lengths of 0, 37, 74 and so on up to 1110, which stay below the full 1133 bytes, so
    // each has to be refused.
    for (size_t size = 0; size < record.size(); size += 37)
    {
        ZR::ReplaceFile(RecordPath(), record.substr(0, size));
        EXPECT_FALSE(MoleculeFiles::ReadMolecule("1abc"));
    }
    // An identifier that leads out of the folder is refused.
    EXPECT_FALSE(MoleculeFiles::WriteMolecule("../1abc", {}));
}

TEST_F(MoleculeTest, ADownloadFallsBackToCifAndAFailedOneHarmsNothing)
{
    // The first download uses two replies, a missing file and then the second format. The next
    // three use 404 twice, 404 with a broken text, and a page that is no structure. That spends
    // all seven, so "../1abc" has to fail without a request.
    std::vector<HttpReply> replies = {{404},          {200, k_cif}, {404}, {404}, {404}, {200, "data_x 'broken"},
                                      {200, "<html>"}};
    // The position is held by a shared pointer, so that copies of the handler go on counting
    // together.
    LoopbackServer server([&, next = std::make_shared<size_t>()](const HttpRequest&) { return replies.at((*next)++); });
    ConfigManager::SetStringVariable("pdbDownloadURL", server.GetUrl("/download/"));

    MolecularDownloader downloader;
    ASSERT_TRUE(downloader.DownloadPDB("1abc"));
    EXPECT_EQ(downloader.GetState(), MolecularDownloader::Done);
    EXPECT_EQ(server.GetRequests().at(1).target, "/download/1abc.cif");

    for (const char* identifier : {"1abc", "1abc", "1abc", "../1abc"})
    {
        EXPECT_FALSE(downloader.DownloadPDB(identifier));
        EXPECT_EQ(downloader.GetState(), MolecularDownloader::Failed);
    }
    // Being the first message, it also shows that the successful download reported nothing.
    EXPECT_THAT(m_dialogs.messages.at(0).text, testing::HasSubstr("Failed to download 1abc Response: 404"));
    // The file and the record of the first download survive the failures that follow.
    EXPECT_EQ(ZR::ReadWholeFile(ZR::FileSystem::GetAbsolutePath("1abc.cif", ZR::Location::Documents)), k_cif);
    EXPECT_EQ(MoleculeFiles::ReadMolecule("1abc")->CountAtoms(), 5u);
}

TEST_F(MoleculeTest, CancellingEndsAStalledDownload)
{
    LoopbackServer server([](const HttpRequest&) { return HttpReply::Stall(); });
    ConfigManager::SetStringVariable("pdbDownloadURL", server.GetUrl("/"));
    MolecularDownloader downloader;
    // The download blocks its caller, so it runs on another thread while this one steps the
    // application.
    auto loaded = std::async([&] { return downloader.DownloadPDB("1abc"); });

    // Cancelling waits for the request to arrive, so that it meets a download in progress and not
    // one yet to begin.
    ASSERT_TRUE(StepUntil([&] { return !server.GetRequests().empty(); }));
    downloader.Cancel();
    EXPECT_FALSE(loaded.get());
    EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_F(MoleculeTest, AnEmbeddedStructureSurvivesReopeningIsDrawnAndCanBePicked)
{
    MoleculeFiles::WriteMolecule("1abc", *Read(m_pdb, k_pdb));
    {
        // A ball of negative radius contains no voxel, so the volume itself draws nothing. The
        // inner scope releases the project before it is reopened.
        ProjectIO::Project file = Open(TestVolume{.voxels = TestVolume::Ball({}, -1)}).GetProjectFile();
        file.SetPDB("default", "1abc");
        file.EmbedPDBs("default");
    }
    // With the record gone, the structure can only come from the copy embedded in the project.
    fs::remove(RecordPath());
    Reopen().ReinjectDB();
    HideSurroundings();

    Picture picture;
    const auto colorAt = [&](float x) {
        return picture.At(PixelOf({x, 0, 0}, picture).x, PixelOf({x, 0, 0}, picture).y);
    };
    // The structure may take some frames to appear, so the picture is taken again at each step
    // until something is lit, and the last one is kept.
    ASSERT_TRUE(StepUntil([&] { return (picture = Render({960, 720})).CountLit() > 0; }));
    picture.Save("molecule");
    // The oxygen at x = 10 is drawn red and the nitrogen at -10 blue.
    EXPECT_GT(colorAt(10).r, 4 * colorAt(10).b);
    EXPECT_GT(colorAt(-10).b, colorAt(-10).r + 30);

    const auto pick = [&] {
        return GetCore().GetObjectScene()->GetClosestObject(Volume().GetTransformation()->LocalToWorld({10, 0, 0}), 0);
    };
    ASSERT_TRUE(pick());
    pick()->m_onHoverBegin(true);
    // The comma renders a new picture before the colours are compared. Hovering at the oxygen has
    // to take the strong blue from the nitrogen at the other end, which belongs to another chain.
    EXPECT_TRUE(StepUntil([&] { return (picture = Render({960, 720}), colorAt(-10).b < colorAt(-10).r + 10); }));
    picture.Save("molecule_hovered");

    ConfigManager::SetBoolVariable("enablePDBInteraction", false);
    // The setting takes effect with the next step, after which the same point no longer finds an
    // object.
    Step();
    EXPECT_FALSE(pick());
}
} // namespace
