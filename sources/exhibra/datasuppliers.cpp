/*
 * Gives the program typed records from the two catalogues of the data-sharing service. Each
 * supplier builds its Catalogue from a constant for its kind and passes submissions, deletions,
 * publishing, thumbnails and downloads straight on to it. Fetching a record is the step with work
 * of its own: the entry's JSON is read member by member through an EntryReader, which remembers a
 * wrong type, and the finished record is let through only at the end. The suppliers hold no state
 * beside their catalogue, so its rule of one call at a time binds them too.
 */
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/viewdatasupplier.h"

#include <json/value.h>

#include <optional>

namespace
{
const CatalogueKind k_presentations = {Backend::Service::PresentationCatalogue,
                                       Backend::Secret::PresentationCatalogueToken,
                                       "presentation/",
                                       "publishPresentation",
                                       "unpublishPresentation",
                                       "Your presentation has been submitted for review."};

const CatalogueKind k_projects = {Backend::Service::ProjectCatalogue,
                                  Backend::Secret::ProjectCatalogueToken,
                                  "project/",
                                  "publishProject",
                                  "unpublishProject",
                                  "Your project has been submitted for review."};

/// Reads the members of an entry; one of the wrong type spoils the whole entry.
class EntryReader
{
public:
    // Keeps a reference, so the document must outlive the reader.
    explicit EntryReader(const Json::Value& entry) : m_entry(entry) {}

    // A missing or null member gives an empty text and does no harm. A member of another type,
    // such as a title of 5, also gives an empty text but marks the entry as unsound.
    std::string Text(const char* name)
    {
        const Json::Value& member = m_entry[name];
        m_isSound &= member.isNull() || member.isString();
        return member.isString() ? member.asString() : std::string();
    }
    int Integer(const char* name)
    {
        const Json::Value& member = m_entry[name];
        // The flag can only go from true to false, so one bad member is remembered whatever is
        // read after it. A number outside the range of int, such as 3000000000, counts as a wrong
        // type here.
        m_isSound &= member.isNull() || member.isInt();
        return member.isInt() ? member.asInt() : 0;
    }
    // Must come after the last read, since it judges only the members read so far. An unsound
    // entry gives a default record, with id 0 and published false.
    template <class Record>
    Record Checked(Record record) const
    {
        return m_isSound ? record : Record{};
    }

private:
    const Json::Value& m_entry;
    bool m_isSound = true;
};
} // namespace

PresentationsDataSupplier::PresentationsDataSupplier() : m_catalogue(k_presentations) {}

bool PresentationsDataSupplier::CreateEntry(const std::string& hyperlink, const std::string& title,
                                            const std::string& author, const std::string& description,
                                            const std::string& contact, const std::string& thumbnailUrl)
{
    return m_catalogue.CreateEntry(hyperlink, title, author, description, contact, thumbnailUrl);
}

bool PresentationsDataSupplier::DeleteEntry(int id) { return m_catalogue.DeleteEntry(id); }

bool PresentationsDataSupplier::SetPublished(int id, bool published) { return m_catalogue.SetPublished(id, published); }

PresentationEntry PresentationsDataSupplier::GetPresentation(int id)
{
    const Json::Value entry = m_catalogue.GetEntry(id);
    // No document means a failed request or an inactive entry; the caller gets the same default
    // record as for a malformed one.
    if (entry.isNull())
        return {};
    EntryReader read(entry);
    PresentationEntry record;
    record.id = read.Integer("id");
    record.title = read.Text("title");
    record.author = read.Text("author");
    record.creationDateString = read.Text("date_submitted");
    record.description = read.Text("description");
    record.dataURL = read.Text("hyperlink");
    record.thumbnailURL = read.Text("thumbnailUrl");
    // The catalogue returns active entries only, so this needs no member of its own.
    record.published = true;
    // Read past the reader: a size that is not a number becomes 0 and leaves the rest of the entry
    // usable.
    record.dataSizeMB = ReadDataSize(entry);
    return read.Checked(record);
}

std::string PresentationsDataSupplier::GetThumbnail(const std::string& url) { return m_catalogue.GetThumbnail(url); }

bool PresentationsDataSupplier::DownloadPresentation(const std::string& url, const boost::filesystem::path& path)
{
    return m_catalogue.Download(url, path);
}

ViewDataSupplier::ViewDataSupplier() : m_catalogue(k_projects) {}

bool ViewDataSupplier::CreateEntry(const std::string& hyperlink, const std::string& title, const std::string& author,
                                   const std::string& description, const std::string& contact,
                                   const std::string& thumbnailUrl)
{
    return m_catalogue.CreateEntry(hyperlink, title, author, description, contact, thumbnailUrl);
}

bool ViewDataSupplier::DeleteEntry(int id) { return m_catalogue.DeleteEntry(id); }

bool ViewDataSupplier::SetPublished(int id, bool published) { return m_catalogue.SetPublished(id, published); }

// Works as GetPresentation does, but the entry's description is kept as the citation, and its
// author and date are not read.
ViewProject ViewDataSupplier::GetViewProject(int id)
{
    const Json::Value entry = m_catalogue.GetEntry(id);
    if (entry.isNull())
        return {};
    EntryReader read(entry);
    ViewProject record;
    record.id = read.Integer("id");
    record.projectName = read.Text("title");
    record.dataURL = read.Text("hyperlink");
    record.thumbnailURL = read.Text("thumbnailUrl");
    record.citation = read.Text("description");
    record.dataSizeMB = ReadDataSize(entry);
    record.published = true;
    return read.Checked(record);
}

std::string ViewDataSupplier::GetThumbnail(const std::string& url) { return m_catalogue.GetThumbnail(url); }

bool ViewDataSupplier::DownloadProject(const std::string& url, const boost::filesystem::path& path)
{
    return m_catalogue.Download(url, path);
}
