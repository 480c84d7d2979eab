/*
 * Reads an SQLite notebook and its folder of pictures and stores each card that has a readable
 * picture file in the card database. ImportNotebook drives it: ReadAttachments first collects the
 * shared data sets by id, then ImportCards goes through the cards, joins each to its attachment,
 * adds the picture and puts the result. SQLite errors and failed puts travel as exceptions to
 * ImportNotebook, which logs them, so the source files are renamed or deleted only after a
 * complete pass.
 */
#include "datalibraries/cards/notebookimport.h"

#include "common/base64.h"
#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/storage/picturetext.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <boost/algorithm/string.hpp>
#include <json/json.h>
#include <sqlite3.h>
#include <stb_image.h>

#include <climits>
#include <stdexcept>

namespace
{
constexpr int k_thumbnailDivisor = 4;

// A view of the statement's current row, valid only while ForEachRow is in its visit. Text copies
// what it reads, because SQLite's own buffer does not outlive the next step; a NULL column reads
// as an empty string.
class Row
{
public:
    explicit Row(sqlite3_stmt* statement) : m_statement(statement) {}

    int Int(int column) const { return sqlite3_column_int(m_statement, column); }
    float Real(int column) const { return static_cast<float>(sqlite3_column_double(m_statement, column)); }
    std::string Text(int column) const
    {
        const unsigned char* text = sqlite3_column_text(m_statement, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* m_statement;
};

/// Throws with SQLite's reason.
class Notebook
{
public:
    explicit Notebook(const fs::path& file)
    {
        sqlite3* db = nullptr;
        // Without the create flag a missing file is an error, not a new empty database.
        const int result = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // The handle is stored before the result is checked, since SQLite may return one even on
        // failure: Expect takes its message from it, and it still has to be closed.
        m_db.reset(db);
        Expect(result, SQLITE_OK);
    }

    void ForEachRow(const char* query, const std::function<void(const Row&)>& visit) const
    {
        sqlite3_stmt* prepared = nullptr;
        Expect(sqlite3_prepare_v2(m_db.get(), query, -1, &prepared, nullptr), SQLITE_OK);
        // Finalizes the statement even if `visit` throws, which also lets the connection close
        // afterwards.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);

        int result;
        while ((result = sqlite3_step(prepared)) == SQLITE_ROW)
            visit(Row(prepared));
        // The loop ends on any result but a row, so only SQLITE_DONE tells that the whole table
        // was read.
        Expect(result, SQLITE_DONE);
    }

private:
    void Expect(int result, int expected) const
    {
        if (result != expected)
            throw std::runtime_error(sqlite3_errmsg(m_db.get()));
    }

    std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_db{nullptr, sqlite3_close};
};

/// A data set with its view, which any number of cards share.
struct Attachment
{
    std::string projectName;
    std::string rendererCode;
    std::string scenePose;
    std::string options;
    int frame = 0;
    std::map<std::string, float> sliders = {};
};

// Columns are taken by position, so both queries rely on the column order of their tables. The
// sliders have to come second, because the first query assigns whole attachments and would wipe
// sliders that were already there.
std::map<int, Attachment> ReadAttachments(const Notebook& notebook)
{
    std::map<int, Attachment> attachments;
    notebook.ForEachRow("SELECT * FROM `NorvaneNotebookBackend_volumeattachment`;", [&](const Row& row) {
        attachments[row.Int(0)] = {.projectName = row.Text(1),
                                   .rendererCode = row.Text(2),
                                   .scenePose = row.Text(3),
                                   .options = row.Text(4),
                                   .frame = row.Int(5)};
    });
    notebook.ForEachRow("SELECT * FROM `NorvaneNotebookBackend_slidertable`;", [&](const Row& row) {
        enum Column
        {
            Name = 1,
            Value,
            AttachmentId
        };
        // A slider whose attachment has no row of its own creates an empty attachment here.
        attachments[row.Int(AttachmentId)].sliders[row.Text(Name)] = row.Real(Value);
    });
    return attachments;
}

Json::Value ConvertSliders(std::map<std::string, float> sliders)
{
    constexpr std::pair<const char*, const char*> colors[] = {
        {"intensityR", " "}, {"intensityG", " "}, {"intensityB", ""}};
    std::string intensities;
    for (const auto& [name, separator] : colors)
    {
        // Going by the table keeps the order red, green, blue, where the map's own order would put
        // blue first. A missing slider adds nothing.
        if (const auto slider = sliders.extract(name))
            intensities += ZR::Format("%f%s", slider.mapped(), separator);
    }

    Json::Value uniforms;
    for (const auto& [name, value] : sliders)
        uniforms["u_" + name] = value;
    uniforms["u_intensity_rgb"] = intensities;
    return uniforms;
}

/// The list begins with a comma.
Json::Value ConvertOptions(const std::string& list)
{
    std::vector<std::string> pieces;
    boost::split(pieces, list, boost::is_any_of(","));
    Json::Value options(Json::arrayValue);
    // Piece 0 is the empty text before the leading comma: ",a,b" gives ["a","b"], and an empty
    // list gives an empty array.
    for (size_t i = 1; i < pieces.size(); ++i)
        options.append(pieces[i]);
    return options;
}

// The renderer's name is both the active one and the key under which its options and sliders are
// filed, so the two must agree. Any code other than "s" or "c", the empty one included, selects
// "MultipurposeShader".
std::string MakeShaderSettings(const Attachment& attachment)
{
    const std::string& code = attachment.rendererCode;
    const char* renderer = code == "s" ? "Surface" : code == "c" ? "Cinematic" : "MultipurposeShader";
    Json::Value settings;
    settings["ActiveRenderer"] = renderer;
    settings["Renders"][renderer]["EnabledOptions"] = ConvertOptions(attachment.options);
    settings["Renders"][renderer]["Sliders"] = ConvertSliders(attachment.sliders);

    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    return Json::writeString(compact, settings);
}

/// Empty for a file that is no image.
std::string MakeThumbnail(const std::string& file)
{
    // Only x and y are filled in by the decoder; z stays 1 for a flat picture.
    glm::ivec3 size(1);
    uint8_t* pixels = stbi_load_from_memory(reinterpret_cast<const uint8_t*>(file.data()),
                                            static_cast<int>(file.size()), &size.x, &size.y, nullptr, STBI_rgb_alpha);
    if (!pixels)
        return {};
    const Raster image = Raster::ConstructFromData(Raster::RGBA8, size, {pixels, stbi_image_free});
    // Each side is divided by 4 but kept to at least one pixel: 1920x1080 becomes 480x270, and
    // 3x100 becomes 1x25.
    return PictureToText(Resize(image, glm::max(glm::ivec2(size) / k_thumbnailDivisor, 1)).MirrorY());
}

// Returns false if the name leads out of the media folder, or if the file cannot be read or is too
// large for the `int` lengths used below. A file that does not decode as an image still counts as
// a picture; its thumbnail is then empty.
bool AttachPicture(CardRecord& card, const fs::path& media)
{
    const std::optional<fs::path> path = ZR::ConfineToFolder(media, card.m_imageFilename);
    const std::optional<std::string> file = path ? ZR::ReadWholeFile(*path) : std::nullopt;
    if (!file || file->size() > INT_MAX)
        return false;
    card.m_imageDataFull = Base64Encode(file->data(), static_cast<int>(file->size()));
    card.m_imageDataThumbnail = MakeThumbnail(*file);
    return true;
}

/// Returns how many cards were skipped for want of a picture.
int ImportCards(const Notebook& notebook, const fs::path& media, CardDatabase& cards)
{
    // Positions in the result of `SELECT *`, so they depend on the table's column order.
    enum Column
    {
        Title = 1,
        Picture = 2,
        Description = 3,
        UserPose = 7,
        Name = 10,
        AttachmentId = 12
    };

    std::map<int, Attachment> attachments = ReadAttachments(notebook);
    int skipped = 0;
    notebook.ForEachRow("SELECT * FROM `NorvaneNotebookBackend_card`;", [&](const Row& row) {
        // An id without an attachment yields an empty one, so the card then has no project name
        // and frame 0.
        const Attachment& attachment = attachments[row.Int(AttachmentId)];
        CardRecord card;
        card.m_hasPose = true;
        card.m_currentFrame = attachment.frame;
        card.PoseFromJson(row.Text(UserPose));
        card.ScenePoseFromJson(attachment.scenePose);
        card.m_projectName = attachment.projectName;
        card.m_title = row.Text(Title);
        card.m_description = row.Text(Description);
        card.m_imageFilename = row.Text(Picture);
        card.m_shaderSettings = MakeShaderSettings(attachment);

        if (!AttachPicture(card, media))
            ++skipped;
        else if (!cards.Put(card.m_projectName, row.Text(Name), card))
            throw std::runtime_error("a card could not be stored");
    });
    return skipped;
}
} // namespace

void ImportNotebook(CardDatabase& cards)
{
    const fs::path file = ZR::FileSystem::GetAbsolutePath("localdb.sqlite", ZR::Location::LocalAppData);
    const fs::path media = file.parent_path() / "media";
    if (!LibraryFiles::IsFile(file))
        return;

    try
    {
        // The notebook is a temporary, so its database is closed at the end of this statement,
        // before the file is renamed or deleted.
        const int skipped = ImportCards(Notebook(file), media, cards);
        if (skipped > 0)
        {
            Print(LogWarning, "%d cards of the notebook have no picture and were not imported.", skipped);
            LibraryFiles::SetAside(file, ".imported");
        }
        else if (LibraryFiles::Delete(file))
        {
            // Reached only once the notebook is gone. If the pictures went while it remained, the
            // next start would find its cards without them and skip them.
            LibraryFiles::Delete(media);
        }
    }
    catch (const std::exception& error)
    {
        QZWARNING("Cannot import the notebook %s: %s", file.c_str(), error.what());
    }
}
