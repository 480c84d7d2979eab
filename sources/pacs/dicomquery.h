#pragma once

#include <optional>
#include <string>
#include <vector>

/// A picture archive the user keeps in the settings.
struct DicomServerInfo
{
    std::string name;
    /// The archive's application entity title.
    std::string aeTitle;
    std::string host;
    /// Decimal, 1 to 65535.
    std::string port;
};

/// One study. As a search filter, `studyID` and `studyDescription` are not sent; in a result `studyID` holds the
/// Study Instance UID. Values are DICOM text, wild cards and ranges included.
struct DicomEntry
{
    std::string name;
    std::string id;
    std::string studyDate;
    std::string studyID;
    std::string studyDescription;
    std::string modality;
};

/// The archives of the settings, the study search and the retrieve of one study into "TempDCM" under the local
/// application data. Each operation blocks its caller until the archive has answered, giving up once the archive has
/// been silent for 30 seconds; failures are logged by the DICOM toolkit and give an empty result. A search has failed
/// where the archive ended it with a failure or a cancel, whatever studies came before. A retrieve has failed
/// where the archive did not say that it sent every instance, or the store wrote none or fewer than the archive
/// counts, and then says why in the log.
/// Retrieves run one at a time.
class DICOMQuery
{
public:
    std::vector<DicomServerInfo> LoadServers();
    void SaveServers(std::vector<DicomServerInfo> servers);

    std::vector<DicomEntry> Query(DicomServerInfo server, const DicomEntry& filter);
    /// Empties "TempDCM" and fills it with the instances of one study.
    void Load(DicomServerInfo server, const std::string& patientID, const std::string& studyID);
    /// As `Load`, giving why the study did not all come, "Could not load study <UID> from <host>." and a sentence
    /// more, or nothing if it did.
    std::optional<std::string> Retrieve(const DicomServerInfo& server, const std::string& patientID,
                                        const std::string& studyID);
};
