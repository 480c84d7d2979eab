/*
 * Writes study sets and runs archive programs loaded with them on the loopback interface. A
 * StudySet runs a script and keeps its manifest, by which files and instances are then chosen. An
 * Archive fills in the program's configuration template, starts the program as the leader of its
 * own process group and waits until it accepts connections. A program that indexes files gets the
 * study set before it starts, another one over the network once it listens. Stopping kills the
 * whole group.
 */
#include "support/data/dicomarchive.h"

#include "support/data/childprocess.h"
#include "support/data/jsontext.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/filesystem/operations.hpp>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace bfs = boost::filesystem;

namespace DicomArchives
{
namespace
{
constexpr auto k_startTimeout = std::chrono::seconds(30);

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

bool IsListening(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(client);
    return connected;
}

// Each search starts again at the beginning of the text, so a value must not contain its own
// placeholder, or the loop would not end. A value that contains a later placeholder has that one
// replaced too.
std::string FillIn(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values)
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return text;
}

std::vector<std::string> ToolkitArchiveCommand(const std::string& configuration)
{
    return {"dcmqrscp", "+xs", "-c", configuration};
}

std::vector<std::string> OrthancCommand(const std::string& configuration)
{
    return {"Orthanc", "--logdir=" + bfs::path(configuration).parent_path().string(), configuration};
}

/// The toolkit's own indexer, which registers the files where they lie.
bool IndexFiles(const bfs::path& database, const std::vector<bfs::path>& files)
{
    std::vector<std::string> command = {"dcmqridx", database.string()};
    for (const bfs::path& file : files)
        command.push_back(file.string());
    return RunToCompletion(command) == 0;
}
} // namespace

// The flags are, in order, searchesByModality, sendsCompressed and indexesFiles. The last decides
// whether Archive indexes the files before the start or sends them after it.
const Program k_toolkitArchive = {"dcmqrscp", "dcmqrscp.cfg.in", ToolkitArchiveCommand, false, false, true};
const Program k_orthanc = {"Orthanc", "orthanc.json.in", OrthancCommand, true, true, false};

StudySet::StudySet(const bfs::path& where, int instances) : folder(bfs::absolute(where))
{
    std::vector<std::string> command = TestService("studies.py");
    command.push_back(folder.string());
    if (instances)
        command.insert(command.end(), {"--instances", std::to_string(instances)});
    if (RunToCompletion(command) != 0)
        throw std::runtime_error("the study set was not written (python3-pydicom, dcmtk)");
    manifest = ParseJson(ZR::ReadWholeFile(folder / "manifest.json").value_or(""));
}

// Any syntax but explicit little endian counts as compressed, and so does a UID that the manifest
// lacks, since its missing syntax does not match.
bool StudySet::IsCompressed(const std::string& uid) const
{
    return manifest[uid]["transfer_syntax"].asString() != k_explicitLittleEndian;
}

std::vector<bfs::path> StudySet::GetListedFiles(bool withCompressed) const
{
    std::vector<bfs::path> files;
    // A file is named by its UID, and stem() drops just the last extension: 1.2.3.dcm gives 1.2.3.
    // The files come in whatever order the directory yields them.
    for (const bfs::directory_entry& file : bfs::directory_iterator(folder))
        if (file.path().extension() == ".dcm" && (withCompressed || !IsCompressed(file.path().stem().string())))
            files.push_back(file.path());
    return files;
}

std::vector<std::string> StudySet::GetInstances(const std::string& study, bool withCompressed) const
{
    std::vector<std::string> uids;
    for (const std::string& uid : manifest.getMemberNames())
        if (manifest[uid]["study"].asString() == study && (withCompressed || !IsCompressed(uid)))
            uids.push_back(uid);
    return uids;
}

// Binding to port 0 makes the system pick a port, which getsockname then reads back. The port is
// released before the return so that a server can bind it; nothing reserves it in between.
int FreePort()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    close(listener);
    return ntohs(address.sin_port);
}

std::vector<std::string> StoreCommand(int port, const std::string& calledTitle, const std::vector<bfs::path>& files)
{
    std::vector<std::string> arguments = {"storescu",  "-aet", "LOADER",    "-aec",
                                          calledTitle, "-xs",  "127.0.0.1", std::to_string(port)};
    for (const bfs::path& file : files)
        arguments.push_back(file.string());
    return arguments;
}

Archive::Archive(const Program& program, const StudySet& studies, int peerPort) : m_port(FreePort())
{
    // The port in the name keeps archives that run at the same time apart.
    const bfs::path root = bfs::current_path() / (program.name + std::string("-") + std::to_string(m_port));
    bfs::remove_all(root);
    bfs::create_directories(root / "db");
    // stem() drops the template's last extension: orthanc.json.in becomes orthanc.json.
    const std::string configuration = (root / bfs::path(program.configurationTemplate).stem()).string();
    const std::string text = ZR::ReadWholeFile(TestServiceFile(program.configurationTemplate)).value_or("");
    ZR::ReplaceFile(configuration, FillIn(text, {{"@PORT@", std::to_string(m_port)},
                                                 {"@OWN_TITLE@", k_ownTitle},
                                                 {"@OWN_PORT@", std::to_string(k_storePort)},
                                                 {"@PEER_TITLE@", k_peerTitle},
                                                 {"@PEER_PORT@", std::to_string(peerPort ? peerPort : FreePort())},
                                                 {"@ARCHIVE_TITLE@", k_archiveTitle},
                                                 {"@FOLDER@", root.string()}}));
    const std::vector<bfs::path> files = studies.GetListedFiles(program.sendsCompressed);
    // The index refers to the files where they lie, so the study set's folder must outlast the
    // archive.
    if (program.indexesFiles && !IndexFiles(root / "db", files))
        throw std::runtime_error(std::string(program.name) + " did not index the study set");

    // A group of its own, since the toolkit's archive serves each association in a child it forks.
    m_process = StartProcess(program.command(configuration), true);
    const auto deadline = std::chrono::steady_clock::now() + k_startTimeout;
    while (!IsListening(m_port))
    {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string(program.name) + " did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!program.indexesFiles && RunToCompletion(StoreCommand(m_port, k_archiveTitle, files)) != 0)
        throw std::runtime_error(std::string(program.name) + " did not take the study set");
}

Archive::~Archive() { Stop(); }

// The negative id addresses the whole process group. Call this before Stop, which sets the id to
// 0: kill takes 0 as the caller's own group.
void Archive::Pause() const { kill(-m_process, SIGSTOP); }

void Archive::Resume() const { kill(-m_process, SIGCONT); }

// A second call, such as the destructor's after an explicit one, finds the id at 0 and returns at
// once. SIGKILL also ends a paused group, which SIGTERM would not do until it was resumed.
void Archive::Stop()
{
    if (m_process <= 0)
        return;
    kill(-m_process, SIGKILL);
    waitpid(m_process, nullptr, 0);
    m_process = 0;
}

DicomServerInfo Archive::GetInfo() const
{
    return {"Test archive", k_archiveTitle, "127.0.0.1", std::to_string(m_port)};
}
} // namespace DicomArchives
