#pragma once

#include "pacs/dicomquery.h"

#include <json/value.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

#include <sys/types.h>

/// Picture archives that tests and benchmarks run beside the program, and the study sets they hold.
namespace DicomArchives
{
inline constexpr const char* k_archiveTitle = "ARCHIVE";
/// The title and port at which an archive sends a study to this program.
inline constexpr const char* k_ownTitle = "TEVORAN";
inline constexpr uint16_t k_storePort = 1117;
/// A second destination that every archive knows, for another program's retrieve.
inline constexpr const char* k_peerTitle = "PEER";

inline constexpr const char* k_explicitLittleEndian = "1.2.840.10008.1.2.1";
inline constexpr const char* k_losslessJpeg = "1.2.840.10008.1.2.4.70";

/// The study set of tests/support/services/studies.py, written by pydicom, and what its reader made of each file.
struct StudySet
{
    /// The usual set, or one CT study of `instances` instances of patient P1.
    explicit StudySet(const boost::filesystem::path& where, int instances = 0);

    bool IsCompressed(const std::string& uid) const;
    /// The instances that an archive is loaded with.
    std::vector<boost::filesystem::path> GetListedFiles(bool withCompressed = true) const;
    /// The SOP Instance UIDs of one study.
    std::vector<std::string> GetInstances(const std::string& study, bool withCompressed = true) const;

    boost::filesystem::path folder;
    Json::Value manifest;
};

/// An archive program, run from its configuration template in tests/support/services.
struct Program
{
    const char* name;
    const char* configurationTemplate;
    std::vector<std::string> (*command)(const std::string& configuration);
    /// Whether its index answers a search by Modalities in Study.
    bool searchesByModality;
    /// Whether it sends a compressed instance as it was stored. The toolkit's archive proposes one set of syntaxes
    /// for every instance it sends, so it is given only uncompressed ones.
    bool sendsCompressed;
    /// Whether it can index files without taking them over the network, which is far quicker for many.
    bool indexesFiles;
};
extern const Program k_toolkitArchive;
extern const Program k_orthanc;

/// A free port of 127.0.0.1, for a server to take.
int FreePort();

/// dcmtk's storescu sending files, proposing lossless JPEG too.
std::vector<std::string> StoreCommand(int port, const std::string& calledTitle,
                                      const std::vector<boost::filesystem::path>& files);

/// An archive that knows this program as TEVORAN at port 1117, and PEER at `peerPort`, loaded with a study set's
/// instances in its own folder below the working directory. Throws if it does not start or load.
class Archive
{
public:
    Archive(const Program& program, const StudySet& studies, int peerPort = 0);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// Holds the archive where it is, in the middle of whatever it does.
    void Pause() const;
    void Resume() const;
    void Stop();

    int GetPort() const { return m_port; }
    DicomServerInfo GetInfo() const;

private:
    int m_port;
    pid_t m_process = 0;
};
} // namespace DicomArchives
