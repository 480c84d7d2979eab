#include "pacs/dicomquery.h"

#include "configsettings/configmanager.h"
#include "pacs/dicomstore.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gmock/gmock.h>
#include <json/reader.h>

#include <boost/filesystem/operations.hpp>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace bfs = boost::filesystem;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace
{
constexpr const char* k_archiveTitle = "ARCHIVE";
constexpr const char* k_ownTitle = "TEVORAN";
constexpr uint16_t k_storePort = 1117;

struct Instance
{
    std::string patientName, patientID, studyUid, seriesUid, sopClass, sopUid, modality;
};

/// The test's study set: a patient with a CT and an MR study, and a second patient.
const std::vector<Instance> k_instances = {
    {"Doe^Jane", "P1", "1.2.826.0.1.3680043.2.1125.1", "1.2.826.0.1.3680043.2.1125.1.1", UID_CTImageStorage,
     "1.2.826.0.1.3680043.2.1125.1.1.1", "CT"},
    {"Doe^Jane", "P1", "1.2.826.0.1.3680043.2.1125.1", "1.2.826.0.1.3680043.2.1125.1.1", UID_CTImageStorage,
     "1.2.826.0.1.3680043.2.1125.1.1.2", "CT"},
    {"Doe^Jane", "P1", "1.2.826.0.1.3680043.2.1125.2", "1.2.826.0.1.3680043.2.1125.2.1", UID_MRImageStorage,
     "1.2.826.0.1.3680043.2.1125.2.1.1", "MR"},
    {"Roe^Rick", "P2", "1.2.826.0.1.3680043.2.1125.3", "1.2.826.0.1.3680043.2.1125.3.1", UID_CTImageStorage,
     "1.2.826.0.1.3680043.2.1125.3.1.1", "CT"},
};

/// Writes one instance with a small image whose voxels depend on its UID.
bfs::path WriteInstance(const Instance& instance, const bfs::path& folder)
{
    DcmFileFormat file;
    DcmDataset& data = *file.getDataset();
    for (const auto& [tag, value] : {std::pair{DCM_PatientName, instance.patientName},
                                     {DCM_PatientID, instance.patientID},
                                     {DCM_StudyInstanceUID, instance.studyUid},
                                     {DCM_SeriesInstanceUID, instance.seriesUid},
                                     {DCM_SOPClassUID, instance.sopClass},
                                     {DCM_SOPInstanceUID, instance.sopUid},
                                     {DCM_Modality, instance.modality},
                                     {DCM_StudyDate, std::string("20240307")},
                                     {DCM_StudyID, std::string("7")},
                                     {DCM_StudyDescription, instance.modality + " of the head"},
                                     {DCM_PhotometricInterpretation, std::string("MONOCHROME2")}})
        data.putAndInsertString(tag, value.c_str());
    for (const auto& [tag, value] : {std::pair{DCM_Rows, 4},
                                     {DCM_Columns, 4},
                                     {DCM_BitsAllocated, 16},
                                     {DCM_BitsStored, 16},
                                     {DCM_HighBit, 15},
                                     {DCM_SamplesPerPixel, 1},
                                     {DCM_PixelRepresentation, 0}})
        data.putAndInsertUint16(tag, Uint16(value));
    std::vector<Uint16> pixels(16, Uint16(instance.sopUid.back()));
    data.putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
    const bfs::path path = folder / (instance.sopUid + ".dcm");
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

int FreePort()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    close(listener);
    return ntohs(address.sin_port);
}

bool IsListening(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(client);
    return connected;
}

/// A program of the DICOM toolkit, run with an argument vector and no shell.
pid_t Spawn(std::vector<std::string> arguments)
{
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ), 0) << arguments[0];
    return child;
}

int RunToCompletion(std::vector<std::string> arguments)
{
    int status = 0;
    waitpid(Spawn(std::move(arguments)), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Store(int port, const std::string& calledTitle, const std::vector<bfs::path>& files)
{
    std::vector<std::string> arguments = {"storescu",          "-aet", "LOADER", "-aec", calledTitle, "127.0.0.1",
                                          std::to_string(port)};
    for (const bfs::path& file : files)
        arguments.push_back(file.string());
    return arguments;
}

/// An archive of the DICOM toolkit, holding the study set, that knows this system as TEVORAN at port 1117.
class Archive
{
public:
    Archive() : m_port(FreePort())
    {
        const bfs::path root = bfs::current_path() / "archive";
        bfs::create_directories(root / "db");
        std::ofstream(root / "dcmqrscp.cfg")
            << "NetworkTCPPort = " << m_port << "\nMaxPDUSize = 16384\n"
            << "MaxAssociations = 16\n"
            << "HostTable BEGIN\ntevoran = (" << k_ownTitle << ", 127.0.0.1, " << k_storePort << ")\nHostTable END\n"
            << "VendorTable BEGIN\nVendorTable END\nAETable BEGIN\n"
            << k_archiveTitle << " " << (root / "db").string() << " RW (200, 1024mb) ANY\nAETable END\n";
        m_process = Spawn({"dcmqrscp", "-c", (root / "dcmqrscp.cfg").string()});
        for (int i = 0; i < 500 && !IsListening(m_port); ++i)
            usleep(10000);

        std::vector<bfs::path> files;
        bfs::create_directories("instances");
        for (const Instance& instance : k_instances)
            files.push_back(WriteInstance(instance, "instances"));
        EXPECT_EQ(RunToCompletion(Store(m_port, k_archiveTitle, files)), 0);
    }
    ~Archive() { Stop(); }

    void Stop()
    {
        if (m_process > 0)
        {
            kill(m_process, SIGKILL);
            waitpid(m_process, nullptr, 0);
            m_process = 0;
        }
    }

    DicomServerInfo GetInfo() const { return {"Test archive", k_archiveTitle, "127.0.0.1", std::to_string(m_port)}; }

private:
    int m_port;
    pid_t m_process = 0;
};

class Pacs : public testing::Test
{
protected:
    Pacs()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("aeTitle", k_ownTitle);
    }

    static std::vector<std::string> Names(const std::vector<DicomEntry>& studies)
    {
        std::vector<std::string> names;
        for (const DicomEntry& study : studies)
            names.push_back(study.name + " " + study.id + " " + study.studyID);
        return names;
    }

    static std::vector<std::string> Retrieved()
    {
        std::vector<std::string> names;
        const bfs::path folder = ZR::FileSystem::GetAbsolutePath("TempDCM", ZR::Location::LocalAppData);
        if (bfs::is_directory(folder))
            for (const bfs::directory_entry& file : bfs::directory_iterator(folder))
                names.push_back(file.path().filename().string());
        return names;
    }

    DICOMQuery m_query;
};
} // namespace

TEST_F(Pacs, FindsStudiesByTheirFilter)
{
    const Archive archive;
    // This archive keeps no Modalities in Study, so the filters here are by patient.
    EXPECT_THAT(Names(m_query.Query(archive.GetInfo(), {})),
                UnorderedElementsAre("Doe^Jane P1 1.2.826.0.1.3680043.2.1125.1",
                                     "Doe^Jane P1 1.2.826.0.1.3680043.2.1125.2",
                                     "Roe^Rick P2 1.2.826.0.1.3680043.2.1125.3"));
    EXPECT_THAT(Names(m_query.Query(archive.GetInfo(), {.id = "P1"})), testing::SizeIs(2));
    EXPECT_THAT(Names(m_query.Query(archive.GetInfo(), {.name = "Roe*"})),
                ElementsAre("Roe^Rick P2 1.2.826.0.1.3680043.2.1125.3"));
    const std::vector<DicomEntry> described = m_query.Query(archive.GetInfo(), {.id = "P2"});
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].studyDate + " " + described[0].studyDescription, "20240307 CT of the head");
}

TEST_F(Pacs, ABadArchiveGivesNoStudies)
{
    DicomServerInfo nobody = {"nobody", k_archiveTitle, "127.0.0.1", std::to_string(FreePort())};
    for (const std::string& port : {nobody.port, std::string("x"), std::string("70000"), std::string("0")})
    {
        nobody.port = port;
        EXPECT_TRUE(m_query.Query(nobody, {}).empty()) << port;
    }
    nobody.host = std::string(300, 'h');
    EXPECT_TRUE(m_query.Query(nobody, {}).empty());
}

TEST_F(Pacs, RetrievesExactlyTheChosenStudy)
{
    Archive archive;
    ZR::FileSystem::OpenFile("TempDCM/left-over", ZR::IFile::FILE_WRITE, ZR::Location::LocalAppData);
    m_query.Load(archive.GetInfo(), "P1", k_instances[0].studyUid);
    EXPECT_THAT(Retrieved(), UnorderedElementsAre("CT." + k_instances[0].sopUid, "CT." + k_instances[1].sopUid));

    const bfs::path folder = ZR::FileSystem::GetAbsolutePath("TempDCM", ZR::Location::LocalAppData);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((folder / ("CT." + k_instances[1].sopUid)).c_str()).good());
    OFString uid, source;
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    file.getMetaInfo()->findAndGetOFString(DCM_SourceApplicationEntityTitle, source);
    EXPECT_EQ(uid.c_str(), k_instances[1].sopUid);
    EXPECT_EQ(source.c_str(), std::string(k_archiveTitle));
    const Uint16* pixels = nullptr;
    ASSERT_TRUE(file.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).good());
    EXPECT_EQ(pixels[15], Uint16('2'));

    m_query.Load(archive.GetInfo(), "P1", k_instances[2].studyUid);
    EXPECT_THAT(Retrieved(), ElementsAre("MR." + k_instances[2].sopUid)) << "the earlier retrieve is gone";

    for (const std::string& port : {std::string("x"), std::string("70000")})
    {
        DicomServerInfo bad = archive.GetInfo();
        bad.port = port;
        m_query.Load(bad, "P1", k_instances[2].studyUid);
        EXPECT_TRUE(Retrieved().empty()) << port;
    }
    archive.Stop();
    m_query.Load(archive.GetInfo(), "P1", k_instances[2].studyUid);
    EXPECT_TRUE(Retrieved().empty());
}

TEST_F(Pacs, TheStoreTakesOnlyTheStudyItWasToldOf)
{
    const int port = FreePort();
    const bfs::path folder = bfs::current_path() / "received";
    bfs::create_directories(folder);
    bfs::create_directories("instances");
    const bfs::path asked = WriteInstance(k_instances[0], "instances");
    const bfs::path other = WriteInstance(k_instances[3], "instances");
    Instance unsound = k_instances[1];
    unsound.sopUid = "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30";
    const bfs::path tooLong = WriteInstance(unsound, "instances");

    DicomStore store({uint16_t(port), k_ownTitle, folder, k_instances[0].studyUid});
    ASSERT_TRUE(store.Start());
    EXPECT_NE(RunToCompletion(Store(port, "SOMEONE", {asked})), 0) << "another called title";
    EXPECT_TRUE(bfs::is_empty(folder));

    RunToCompletion(Store(port, k_ownTitle, {other, tooLong}));
    EXPECT_TRUE(bfs::is_empty(folder)) << "another study, and a UID over 64 characters";

    EXPECT_EQ(RunToCompletion(Store(port, k_ownTitle, {asked, asked})), 0);
    EXPECT_EQ(store.GetStoredCount(), 2) << "the second overwrites the first";
    std::vector<std::string> names;
    for (const bfs::directory_entry& file : bfs::directory_iterator(folder))
        names.push_back(file.path().filename().string());
    EXPECT_THAT(names, ElementsAre("CT." + k_instances[0].sopUid));
}

TEST_F(Pacs, TheArchiveListRoundTripsThroughTheSettings)
{
    m_query.SaveServers({});
    EXPECT_EQ(ConfigManager::GetStringVariable("dicomServerJsonStr"), "null\n");
    EXPECT_TRUE(m_query.LoadServers().empty());

    const std::vector<DicomServerInfo> servers = {{"Main", "PACS1", "pacs.example.org", "104"},
                                                  {"Backup", "PACS2", "10.0.0.2", "11112"}};
    m_query.SaveServers(servers);
    const std::string text = ConfigManager::GetStringVariable("dicomServerJsonStr");
    EXPECT_LT(text.find("\"aeTitle\""), text.find("\"host\""));
    EXPECT_LT(text.find("\"host\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"name\""), text.find("\"port\""));
    const std::vector<DicomServerInfo> loaded = m_query.LoadServers();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].name + loaded[1].aeTitle + loaded[1].host + loaded[1].port, "BackupPACS210.0.0.211112");

    for (const auto& [stored, count] : {std::pair{R"([{"name": "n", "port": 104}])", 1},
                                        {R"([1, [2]])", 0},
                                        {"not json", 0},
                                        {R"({"a": {"port": true}})", 1}})
    {
        ConfigManager::SetStringVariable("dicomServerJsonStr", stored);
        EXPECT_EQ(m_query.LoadServers().size(), size_t(count)) << stored;
    }
    ConfigManager::SetStringVariable("dicomServerJsonStr", R"([{"name": "n", "port": 104}])");
    EXPECT_EQ(m_query.LoadServers().at(0).port, "104");
}
