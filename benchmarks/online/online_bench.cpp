// Moving data to and from the online services, each beside an independent program that moves the same data with the
// same service on loopback: the cloud storage's transfers beside python3-boto3's, a project download beside curl, and
// the retrieve of a study beside dcmtk's movescu. The memory counters are the growth of the peak resident size over
// one transfer, in MiB.

#include "aws/awscore.h"
#include "aws/s3client.h"
#include "aws/threadexecutor.h"
#include "aws/transfermanager.h"
#include "configsettings/configmanager.h"
#include "exhibra/viewdatasupplier.h"
#include "online/http/service.h"
#include "pacs/dicomquery.h"
#include "support/data/childprocess.h"
#include "support/data/dicomarchive.h"
#include "support/data/fakebackend.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <fstream>
#include <random>

namespace bfs = boost::filesystem;

namespace
{
constexpr const char* k_bucket = "tevoran.user.data";
constexpr size_t k_threads = 10;

/// The stand-in back-end and its trust, once for the whole run.
FakeBackend& Backend()
{
    // The comma expression turns the call into an initialiser, so that it runs once and before the
    // back-end below is constructed.
    [[maybe_unused]] static const bool isTransient = (ConfigManager::SetPersistent(false), true);
    static FakeBackend backend{bfs::temp_directory_path() / "online-bench-backend"};
    return backend;
}

/// A file of random bytes, made once per size.
bfs::path RandomFile(uint64_t bytes)
{
    // A file left by an earlier run is used again if its size is right; one that was cut short is
    // written anew. The size is also the seed, so equal sizes mean equal content.
    const bfs::path path = bfs::temp_directory_path() / ("online-bench-" + std::to_string(bytes) + ".bin");
    if (bfs::exists(path) && bfs::file_size(path) == bytes)
        return path;
    std::ofstream out(path.string(), std::ios::binary);
    std::mt19937_64 random(bytes);
    // 2^17 words of 8 bytes, so 1 MiB per block. The last write is cut to what is left: 2.5 MiB go
    // out as 1, 1 and 0.5 MiB.
    std::vector<uint64_t> block(1 << 17);
    for (uint64_t written = 0; written < bytes; written += block.size() * 8)
    {
        for (uint64_t& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()), std::min<uint64_t>(block.size() * 8, bytes - written));
    }
    return path;
}

/// The peak resident size since the last call, in MiB, and the count starts again from the current size.
class PeakMemory
{
public:
    PeakMemory() { Reset(); }

    // The peak since construction less the resident size at construction. Construct the object
    // right before the transfer, or the growth of the set-up is counted too.
    double GrowthMiB() const { return (ReadKiB("VmHWM:") - m_startKiB) / 1024.0; }

private:
    void Reset()
    {
        // On Linux, writing 5 here sets the peak, VmHWM, back to the current resident size.
        // Without it a large earlier transfer would hide the peak of a smaller later one. The
        // temporary stream closes at the end of the statement, so the reset is done before the
        // size is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_startKiB = ReadKiB("VmRSS:");
    }
    // Lines look like "VmRSS:   20480 kB". `std::stod` skips the blanks after the name and stops
    // at the unit, giving 20480. A field that is not found reads as 0.
    static double ReadKiB(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field))
                return std::stod(line.substr(field.size()));
        return 0;
    }

    double m_startKiB = 0;
};

// Wall-clock time, since a transfer spends much of its time waiting and on other threads, which
// the CPU time of this thread would miss.
double Seconds(const std::function<void()>& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

/// The layer's transfer manager on the stand-in storage, with as many threads as the peer's.
struct Storage
{
    Storage()
    {
        // Comes before the client and the manager are made, and is paired with `ShutdownAPI` in
        // the destructor.
        Aws::InitAPI({});
        Aws::Client::ClientConfiguration configuration;
        configuration.endpointOverride = Backend().GetUrl("storage");
        Aws::Transfer::TransferManagerConfiguration transfers(&executor);
        transfers.s3Client = std::make_shared<Aws::S3::S3Client>(
            Aws::Auth::AWSCredentials("AKIDFAKE", "fake-aws-secret", "fake-session-token"), configuration);
        manager = Aws::Transfer::TransferManager::Create(transfers);
    }
    ~Storage()
    {
        // Released by hand because members are destroyed after the destructor's body, which would
        // be after the shutdown. A handle's owner must likewise be done with its transfer by then.
        manager.reset();
        Aws::ShutdownAPI({});
    }

    // The manager's configuration takes this by address, so it must outlive the manager. Being
    // declared first, it is also destroyed last.
    Aws::Utils::Threading::PooledThreadExecutor executor{k_threads};
    std::shared_ptr<Aws::Transfer::TransferManager> manager;
};

// The size is part of the key, so the two sizes do not overwrite each other: 64 MiB up becomes
// "bench/up-67108864".
std::string Key(const char* direction, uint64_t bytes)
{
    return std::string("bench/") + direction + "-" + std::to_string(bytes);
}

/// One transfer's time, and the largest memory growth of any.
void Report(benchmark::State& state, double seconds, double memoryMiB)
{
    state.SetIterationTime(seconds);
    // A counter that is not there yet starts at 0, so the first transfer sets it and later ones
    // can just raise it.
    state.counters["memory_MiB"] = std::max(double(state.counters["memory_MiB"]), memoryMiB);
}

void StorageUpload(benchmark::State& state)
{
    // MiB to bytes: 64 becomes 67,108,864.
    const uint64_t bytes = uint64_t(state.range(0)) << 20;
    const bfs::path file = RandomFile(bytes);
    Storage storage;
    for (auto _ : state)
    {
        const PeakMemory memory;
        std::shared_ptr<Aws::Transfer::TransferHandle> handle;
        // `UploadFile` hands back a handle to a transfer that may still be running, so the wait
        // belongs inside the timed part. The handle lives outside the lambda so that its status
        // can be checked once the clock has stopped.
        const double seconds = Seconds([&] {
            handle = storage.manager->UploadFile(file.string(), k_bucket, Key("up", bytes), "", {});
            handle->WaitUntilFinished();
        });
        if (handle->GetStatus() != Aws::Transfer::TransferStatus::COMPLETED)
            return state.SkipWithError(("the upload failed: " + handle->GetLastError().GetMessage()).c_str());
        Report(state, seconds, memory.GrowthMiB());
    }
}

void StorageDownload(benchmark::State& state)
{
    const uint64_t bytes = uint64_t(state.range(0)) << 20;
    Storage storage;
    // Puts the object in place before the loop, so this upload counts neither in the time nor in
    // the memory.
    storage.manager->UploadFile(RandomFile(bytes).string(), k_bucket, Key("down", bytes), "", {})->WaitUntilFinished();
    const bfs::path target = bfs::temp_directory_path() / "online-bench-downloaded.bin";
    for (auto _ : state)
    {
        const PeakMemory memory;
        std::shared_ptr<Aws::Transfer::TransferHandle> handle;
        const double seconds = Seconds([&] {
            handle = storage.manager->DownloadFile(k_bucket, Key("down", bytes), target.string());
            handle->WaitUntilFinished();
        });
        if (handle->GetStatus() != Aws::Transfer::TransferStatus::COMPLETED)
            return state.SkipWithError(("the download failed: " + handle->GetLastError().GetMessage()).c_str());
        Report(state, seconds, memory.GrowthMiB());
    }
    bfs::remove(target);
}

/// python3-boto3's transfer, timed by the peer itself: its seconds, or a negative number if it failed.
double RunBoto3(const std::string& operation, const std::string& first, const std::string& second)
{
    const std::string seconds = RunForOutput({"/usr/bin/python3", PEER_SCRIPT, operation, Backend().GetUrl("storage"),
                                              ConfigManager::GetStringVariable("httpsCAFile"), first, second});
    // No output means that the peer failed. The callers test for a negative number, which no real
    // duration can be.
    return seconds.empty() ? -1 : std::stod(seconds);
}

void Boto3Transfer(benchmark::State& state, bool isUpload)
{
    const uint64_t bytes = uint64_t(state.range(0)) << 20;
    const bfs::path file = RandomFile(bytes);
    // The suffix keeps the peer's objects apart from those of `StorageUpload` and
    // `StorageDownload`, so neither side depends on the other having run.
    const std::string key = Key(isUpload ? "up" : "down", bytes) + "-peer";
    const bfs::path target = bfs::temp_directory_path() / "online-bench-peer.bin";
    // A download needs an object to fetch, so the peer first uploads its own, untimed. This also
    // finds out early whether the peer can run at all.
    if (!isUpload && RunBoto3("upload", file.string(), key) < 0)
        return state.SkipWithError("the peer did not run (python3-boto3)");
    for (auto _ : state)
    {
        const double seconds =
            isUpload ? RunBoto3("upload", file.string(), key) : RunBoto3("download", key, target.string());
        if (seconds < 0)
            return state.SkipWithError("the peer did not run (python3-boto3)");
        state.SetIterationTime(seconds);
    }
    // An upload leaves no target behind; removing a file that does not exist is not an error.
    bfs::remove(target);
}

void Boto3Upload(benchmark::State& state) { Boto3Transfer(state, true); }

void Boto3Download(benchmark::State& state) { Boto3Transfer(state, false); }

/// A published project, served whole by the stand-in's data service.
std::string ProjectUrl(uint64_t bytes)
{
    // The copy is made again just when the size differs, so `DownloadProject` and `CurlDownload`
    // fetch the same bytes and the copying stays out of their timed parts.
    const bfs::path served = Backend().GetDataFolder() / "project.zip";
    if (!bfs::exists(served) || bfs::file_size(served) != bytes)
        bfs::copy_file(RandomFile(bytes), served, bfs::copy_options::overwrite_existing);
    return Backend().GetUrl("data", FakeBackend::Scheme::Https, "/project.zip");
}

void DownloadProject(benchmark::State& state)
{
    const uint64_t bytes = uint64_t(state.range(0)) << 20;
    const std::string url = ProjectUrl(bytes);
    WebUtils::Service::GetInstance().Init(2, {});
    const bfs::path target = bfs::temp_directory_path() / "online-bench-project.zip";
    {
        // The inner block destroys the supplier before the service is shut down below.
        ViewDataSupplier projects;
        for (auto _ : state)
        {
            const PeakMemory memory;
            bool isWhole = false;
            const double seconds = Seconds([&] { isWhole = projects.DownloadProject(url, target); });
            // Success takes both the supplier's word and the full size on disk, so a truncated
            // file is not timed as a fast download.
            if (!isWhole || bfs::file_size(target) != bytes)
                return state.SkipWithError("the download failed");
            Report(state, seconds, memory.GrowthMiB());
        }
    }
    WebUtils::Service::GetInstance().Shutdown();
    bfs::remove(target);
}

void CurlDownload(benchmark::State& state)
{
    const uint64_t bytes = uint64_t(state.range(0)) << 20;
    const std::string url = ProjectUrl(bytes);
    const bfs::path target = bfs::temp_directory_path() / "online-bench-curl.zip";
    for (auto _ : state)
    {
        int exitCode = -1;
        const double seconds = Seconds([&] {
            exitCode = RunToCompletion({"curl", "-s", "--cacert", ConfigManager::GetStringVariable("httpsCAFile"), "-o",
                                        target.string(), url});
        });
        if (exitCode != 0)
            return state.SkipWithError("curl failed");
        state.SetIterationTime(seconds);
    }
    bfs::remove(target);
}

constexpr const char* k_study = "1.2.826.0.1.3680043.2.1125.1";

/// The toolkit's archive holding one study of `instances` small instances, made once per count.
DicomArchives::Archive& ArchiveOf(int instances, int peerPort)
{
    // Statics are destroyed in reverse order, so the archives go before the study sets they were
    // built from. Keep the two in this order.
    static std::map<int, std::unique_ptr<DicomArchives::StudySet>> studies;
    static std::map<int, std::unique_ptr<DicomArchives::Archive>> archives;
    // The port counts just when an archive is first made; a later call with another port would get
    // the old archive. `PeerPort` returns the same port throughout the run, so this does not
    // arise.
    if (!archives.count(instances))
    {
        const bfs::path folder = bfs::temp_directory_path() / ("online-bench-study-" + std::to_string(instances));
        studies[instances] = std::make_unique<DicomArchives::StudySet>(folder, instances);
        archives[instances] =
            std::make_unique<DicomArchives::Archive>(DicomArchives::k_toolkitArchive, *studies[instances], peerPort);
    }
    return *archives[instances];
}

int PeerPort()
{
    // Chosen once, because the archive is set up with this port and movescu must listen on the
    // same one.
    static const int port = DicomArchives::FreePort();
    return port;
}

void RetrieveStudy(benchmark::State& state)
{
    // Set before the query is made and the archive is asked for anything, so that the retrieve
    // runs under this title.
    ConfigManager::SetStringVariable("aeTitle", DicomArchives::k_ownTitle);
    const DicomArchives::Archive& archive = ArchiveOf(int(state.range(0)), PeerPort());
    DICOMQuery query;
    for (auto _ : state)
    {
        const double seconds = Seconds([&] { query.Load(archive.GetInfo(), "P1", k_study); });
        state.SetIterationTime(seconds);
    }
    state.counters["instances"] = double(state.range(0));
}

void MovescuRetrieve(benchmark::State& state)
{
    const DicomArchives::Archive& archive = ArchiveOf(int(state.range(0)), PeerPort());
    const bfs::path folder = bfs::temp_directory_path() / "online-bench-movescu";
    for (auto _ : state)
    {
        // Emptied before each retrieve and outside the timed part, so movescu does not meet the
        // files of the round before.
        bfs::remove_all(folder);
        bfs::create_directories(folder);
        int exitCode = -1;
        const double seconds = Seconds([&] {
            // The peer's title appears twice: as the caller, and as the destination of the move.
            // The archive thus sends the instances back to movescu itself, which receives them on
            // `--port` and writes them to the folder. The keys name the same patient and study
            // that `RetrieveStudy` loads.
            exitCode = RunToCompletion({"movescu",   "-P",
                                        "-aet",      DicomArchives::k_peerTitle,
                                        "-aec",      DicomArchives::k_archiveTitle,
                                        "-aem",      DicomArchives::k_peerTitle,
                                        "--port",    std::to_string(PeerPort()),
                                        "-od",       folder.string(),
                                        "-k",        "QueryRetrieveLevel=STUDY",
                                        "-k",        "PatientID=P1",
                                        "-k",        std::string("StudyInstanceUID=") + k_study,
                                        "127.0.0.1", std::to_string(archive.GetPort())});
        });
        if (exitCode != 0)
            return state.SkipWithError("movescu failed");
        state.SetIterationTime(seconds);
    }
    state.counters["instances"] = double(state.range(0));
    bfs::remove_all(folder);
}
} // namespace

// The arguments of the transfers are sizes in MiB. They use manual time, so file making, status
// checks and clean-up are left out, and with two iterations the memory counter shows the larger
// growth of the two.
BENCHMARK(StorageUpload)->Arg(64)->Arg(512)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Boto3Upload)->Arg(64)->Arg(512)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageDownload)->Arg(64)->Arg(512)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Boto3Download)->Arg(64)->Arg(512)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadProject)->Arg(1024)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlDownload)->Arg(1024)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
// Here the arguments are numbers of instances. A single iteration is timed, while the study and
// its archive are prepared before the loop.
BENCHMARK(RetrieveStudy)->Arg(200)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MovescuRetrieve)->Arg(200)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
