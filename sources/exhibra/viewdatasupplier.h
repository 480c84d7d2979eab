#pragma once

#include "exhibra/catalogue.h"

#include <boost/filesystem/path.hpp>

#include <string>

/// One published project of the data-sharing service.
struct ViewProject
{
    int id = 0;
    std::string projectName;
    std::string dataURL;
    std::string thumbnailURL;
    /// Not filled by the catalogue.
    std::string thumbnailData;
    std::string citation;
    float dataSizeMB = 0;
    bool published = false;
};

/// The projects catalogue at the setting "projectCatalogueURL"; see `Catalogue`.
class ViewDataSupplier
{
public:
    ViewDataSupplier();

    bool CreateEntry(const std::string& hyperlink, const std::string& title, const std::string& author,
                     const std::string& description, const std::string& contact, const std::string& thumbnailUrl);
    bool DeleteEntry(int id);
    bool SetPublished(int id, bool published);
    /// An empty record unless the entry is there, active and well formed.
    ViewProject GetViewProject(int id);
    std::string GetThumbnail(const std::string& url);
    bool DownloadProject(const std::string& url, const boost::filesystem::path& path);
    int GetDownloadPercentage() const { return m_catalogue.GetDownloadPercentage(); }

private:
    Catalogue m_catalogue;
};
