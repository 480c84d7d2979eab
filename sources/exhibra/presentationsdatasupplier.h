#pragma once

#include "exhibra/catalogue.h"

#include <boost/filesystem/path.hpp>

#include <string>

/// One published presentation of the data-sharing service.
struct PresentationEntry
{
    int id = 0;
    std::string title;
    std::string author;
    std::string creationDateString;
    std::string description;
    std::string dataURL;
    std::string thumbnailURL;
    bool published = false;
    float dataSizeMB = 0;
};

/// The presentations catalogue at the setting "presentationCatalogueURL"; see `Catalogue`.
class PresentationsDataSupplier
{
public:
    PresentationsDataSupplier();

    bool CreateEntry(const std::string& hyperlink, const std::string& title, const std::string& author,
                     const std::string& description, const std::string& contact, const std::string& thumbnailUrl);
    bool DeleteEntry(int id);
    bool SetPublished(int id, bool published);
    /// An empty record unless the entry is there, active and well formed.
    PresentationEntry GetPresentation(int id);
    std::string GetThumbnail(const std::string& url);
    bool DownloadPresentation(const std::string& url, const boost::filesystem::path& path);
    int GetDownloadPercentage() const { return m_catalogue.GetDownloadPercentage(); }

private:
    Catalogue m_catalogue;
};
