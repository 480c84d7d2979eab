/*
 * Runs the two catalogue suppliers against a fake back-end that plays both the catalogues and the
 * host of the linked data. A test plans an answer where the usual one will not do, calls a
 * supplier, and then reads the back-end's journal to see what was really sent. Messages to the
 * user end up in the scripted dialogs. The cases cover submitting an entry, reading one, changing
 * its state, and downloading data.
 */
#include "configsettings/configmanager.h"
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/viewdatasupplier.h"
#include "online/http/service.h"
#include "support/data/fakebackend.h"
#include "support/platform/scripteddialogs.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>
#include <json/value.h>

#include <boost/filesystem/operations.hpp>

using testing::ElementsAre;

namespace
{
// Chosen so that the unit shows: divided by a million it gives the 12.345678 expected in the
// submission, whereas 1024 * 1024 would give about 11.77.
constexpr size_t k_dataBytes = 12'345'678;

/// The catalogues and the data they point at, on the back-end.
class Catalogues : public testing::Test
{
protected:
    // The service starts after the members exist and is shut down in the destructor's body, before
    // they are destroyed, so the back-end outlives the requests.
    Catalogues()
    {
        ConfigManager::SetPersistent(false);
        m_backend.PointAt("presentationCatalogueURL", "catalogue");
        // Plain HTTP here, unlike the presentation catalogue, lets a test tell from the journal
        // which of the two addresses a supplier used.
        m_backend.PointAt("projectCatalogueURL", "catalogue", FakeBackend::Scheme::Http);
        ConfigManager::SetStringVariable("supportEmail", "help@example.org");
        ConfigManager::SetStringVariable("presentationCatalogueToken", "");
        ZR::ReplaceFile(m_backend.GetDataFolder() / "big", std::string(k_dataBytes, 'd'));
        ZR::ReplaceFile(m_backend.GetDataFolder() / "small file", std::string("the data"));
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~Catalogues() override { WebUtils::Service::GetInstance().Shutdown(); }

    // With no operation named, the requests of all kinds are returned, in the order sent.
    std::vector<Json::Value> Requests(const std::string& operation = "") const { return m_backend.Journal(operation); }
    static std::string Line(const Json::Value& request)
    {
        return request["method"].asString() + " " + request["target"].asString();
    }
    // The name goes into the address as it stands, so a space in it is left for the code under
    // test to encode.
    std::string Data(const std::string& name) const
    {
        return m_backend.GetUrl("data", FakeBackend::Scheme::Https, "/" + name);
    }

    ScriptedDialogs m_user;
    FakeBackend m_backend;
    PresentationsDataSupplier m_presentations;
    ViewDataSupplier m_projects;
};
} // namespace

TEST_F(Catalogues, ASubmissionCarriesTheSizeThatTheLinkAnnounces)
{
    // The quotes in the description must survive the JSON encoding of the body.
    EXPECT_TRUE(m_presentations.CreateEntry(Data("big"), "Title", "Ada", "About \"it\"", "ada@example.org",
                                            "http://example.org/t.png"));
    const std::vector<Json::Value> posts = Requests("presentationCreated");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Line(posts[0]), "POST /catalogue/presentation/");
    EXPECT_EQ(posts[0]["headers"]["Content-Type"].asString(), "application/x-www-form-urlencoded");
    const Json::Value received = posts[0]["findings"];
    EXPECT_TRUE(received["compact"].asBool()) << "compact, with a final line feed";
    const Json::Value entry = received["json"];
    EXPECT_THAT(entry.getMemberNames(),
                ElementsAre("author", "contact", "dataSize", "description", "hyperlink", "thumbnailUrl", "title"));
    // The size is sent as text too, not as a JSON number.
    for (const std::string& name : entry.getMemberNames())
        EXPECT_TRUE(entry[name].isString()) << name;
    EXPECT_EQ(entry["dataSize"], "12.345678");
    EXPECT_EQ(entry["description"], "About \"it\"");
    ASSERT_EQ(m_user.messages.size(), 1u);
    EXPECT_THAT(m_user.messages[0].text, testing::StartsWith("Your presentation has been submitted for review."));

    EXPECT_TRUE(m_projects.CreateEntry(Data("big"), "T", "A", "D", "C", "U"));
    ASSERT_EQ(Requests("projectCreated").size(), 1u);
    EXPECT_FALSE(Requests("projectCreated")[0]["secure"].asBool()) << "the project catalogue's own address";
    EXPECT_THAT(m_user.messages.back().text, testing::StartsWith("Your project has been submitted for review."));
}

TEST_F(Catalogues, ALinkWithoutALengthIsRefused)
{
    // A chunked answer has no Content-Length, so there is no size to announce and the submission
    // must stop before anything is posted.
    m_backend.PlanChunked("data", "hello");
    EXPECT_FALSE(m_presentations.CreateEntry(Data("big"), "T", "A", "D", "C", "U"));
    ASSERT_EQ(m_user.messages.size(), 1u);
    EXPECT_THAT(m_user.messages[0].text,
                testing::StartsWith("No data was found at the link provided. Please contact help@example.org for "
                                    "support."));
    EXPECT_EQ(Requests().size(), 1u) << "only the link was asked";
}

TEST_F(Catalogues, OnlyAnActiveWellFormedEntryIsRead)
{
    m_backend.Plan("presentationEntry", 200,
                   R"({"id": 7, "title": "Cells", "author": "Ada", "date_submitted": "2024-03-07",
        "description": "d", "hyperlink": "h", "thumbnailUrl": "t", "is_active": true, "dataSize": "12.5"})");
    const PresentationEntry entry = m_presentations.GetPresentation(7);
    EXPECT_EQ(Line(Requests("presentationEntry").back()), "GET /catalogue/presentation/7");
    EXPECT_EQ(entry.id, 7);
    // Joining the three texts checks them in one comparison; the date comes from the field
    // date_submitted.
    EXPECT_EQ(entry.title + entry.author + entry.creationDateString, "CellsAda2024-03-07");
    EXPECT_TRUE(entry.published);
    EXPECT_FLOAT_EQ(entry.dataSizeMB, 12.5f);

    // In turn: inactive, no active flag, an id as text, a title as number, an array around the
    // entry, no JSON at all, a text cut short, and nesting so deep that a reader recursing without
    // a limit would exhaust its stack. Each must give an empty entry, not a half-filled one: the
    // id 7 that several of them hold must not leak out.
    for (const std::string& body : std::vector<std::string>{
             R"({"id": 7, "title": "Cells", "is_active": false})", R"({"id": 7, "title": "Cells"})",
             R"({"id": "7", "is_active": true})", R"({"id": 7, "title": 3, "is_active": true})",
             R"([{"id": 7, "is_active": true}])", R"(not json)", R"({"id": 7, "is_active": true, "title": "Ce)",
             R"({"id": 7, "is_active": true, "title": )" + std::string(100000, '[')})
    {
        m_backend.Plan("presentationEntry", 200, body);
        const PresentationEntry empty = m_presentations.GetPresentation(7);
        EXPECT_EQ(empty.id, 0) << body.substr(0, 80);
        EXPECT_EQ(empty.title, "") << body.substr(0, 80);
        EXPECT_FALSE(empty.published) << body.substr(0, 80);
    }
    // A size that cannot be read as a number gives 0 instead of an error.
    m_backend.Plan("presentationEntry", 200, R"({"id": 7, "is_active": true, "dataSize": "lots"})");
    EXPECT_EQ(m_presentations.GetPresentation(7).dataSizeMB, 0.0f);
    // The body alone would pass, so it is the status that makes this one fail.
    m_backend.Plan("presentationEntry", 404, R"({"id": 7, "is_active": true})");
    EXPECT_EQ(m_presentations.GetPresentation(7).id, 0);
}

TEST_F(Catalogues, ChangesCarryTheBearerTokenOnlyWhereItIsSafe)
{
    EXPECT_TRUE(m_presentations.DeleteEntry(3));
    EXPECT_TRUE(m_presentations.SetPublished(4, true));
    EXPECT_TRUE(m_presentations.SetPublished(5, false));
    // Fetched before the token changes; the count of three is the baseline for showing that the
    // refused call sends nothing.
    const std::vector<Json::Value> changes = Requests();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(Line(changes[0]), "DELETE /catalogue/presentation/3");
    EXPECT_EQ(Line(changes[1]), "POST /catalogue/publishPresentation/4");
    EXPECT_EQ(Line(changes[2]), "POST /catalogue/unpublishPresentation/5");
    // The token is empty in this fixture, so the header ends right after the space.
    for (const Json::Value& change : changes)
        EXPECT_EQ(change["headers"]["Authorization"].asString(), "Bearer ");

    ConfigManager::SetStringVariable("presentationCatalogueToken", "s3cret-token");
    ConfigManager::SetStringVariable("presentationCatalogueURL",
                                     m_backend.GetUrl("catalogue", FakeBackend::Scheme::Http));
    EXPECT_FALSE(m_presentations.DeleteEntry(3)) << "a token does not travel in the clear";
    EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(Catalogues, ADownloadIsWholeOrNothing)
{
    const fs::path target = fs::current_path() / "project.zip";
    EXPECT_TRUE(m_projects.DownloadProject(Data("small file"), target));
    EXPECT_EQ(ZR::ReadWholeFile(target), "the data");
    EXPECT_EQ(Requests("data").at(0)["target"].asString(), "/data/small%20file") << "the space as %20";
    // The percentage is back at 0 once a download is over, after a success here and after failures
    // below.
    EXPECT_EQ(m_projects.GetDownloadPercentage(), 0);

    // The target still holds the first download, which a failing one must not truncate or remove.
    EXPECT_FALSE(m_projects.DownloadProject(Data("missing"), target));
    EXPECT_EQ(ZR::ReadWholeFile(target), "the data") << "the earlier file is kept";
    // An address of another scheme would copy a local file if it were passed on, so it must be
    // refused and leave no target behind.
    EXPECT_FALSE(m_projects.DownloadProject("file:///etc/hostname", fs::current_path() / "other.zip"));
    EXPECT_FALSE(m_projects.DownloadProject(Data("small file"), target / "inside.zip")) << "beneath a file";
    EXPECT_FALSE(fs::exists(fs::current_path() / "other.zip"));
    EXPECT_EQ(m_projects.GetDownloadPercentage(), 0);

    // Thumbnails come back as Base64: the 8 bytes of "the data" make 12 characters, the last of
    // them padding. A failure gives an empty text.
    EXPECT_EQ(m_presentations.GetThumbnail(Data("small file")), "dGhlIGRhdGE=");
    EXPECT_EQ(m_presentations.GetThumbnail(Data("missing")), "");
}
