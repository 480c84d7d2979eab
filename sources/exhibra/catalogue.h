#pragma once

#include "online/backend.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <string>

namespace Json
{
class Value;
}

/// What tells the presentations catalogue from the projects catalogue of the data-sharing service.
struct CatalogueKind
{
    Backend::Service address;
    Backend::Secret token;
    /// With its final slash.
    const char* entryPath;
    const char* publishPath;
    const char* withdrawPath;
    const char* submittedMessage;
};

/// The requests that both catalogues take. Each blocks its caller until the reply is in; none throws, and a failure
/// is false, an empty text or a null document. One call at a time, from any thread; the download percentage may be
/// read meanwhile.
class Catalogue
{
public:
    explicit Catalogue(const CatalogueKind& kind) : m_kind(kind) {}

    /// Submits data that is on the web, once its address has announced a size; tells the user either way.
    bool CreateEntry(const std::string& hyperlink, const std::string& title, const std::string& author,
                     const std::string& description, const std::string& contact, const std::string& thumbnailUrl);
    bool DeleteEntry(int id);
    bool SetPublished(int id, bool published);
    /// The active entry's document, or null.
    Json::Value GetEntry(int id);
    /// The image's bytes in Base64.
    std::string GetThumbnail(const std::string& url);
    /// Into the file, which is replaced only by the whole of the data.
    bool Download(const std::string& url, const boost::filesystem::path& path);
    int GetDownloadPercentage() const { return m_downloadPercentage; }

private:
    std::string GetEntryAddress() const;

    CatalogueKind m_kind;
    std::atomic<int> m_downloadPercentage = 0;
};

/// "dataSize", decimal megabytes, as a number; 0 if it is not one.
float ReadDataSize(const Json::Value& entry);
