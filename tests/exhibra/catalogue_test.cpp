#include "configsettings/configmanager.h"
#include "exhibra/presentationsdatasupplier.h"
#include "exhibra/viewdatasupplier.h"
#include "online/http/service.h"
#include "support/data/loopbackserver.h"
#include "support/platform/scripteddialogs.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>
#include <json/reader.h>
#include <json/value.h>

#include <boost/filesystem/operations.hpp>

#include <sys/socket.h>

using testing::ElementsAre;

namespace
{
constexpr size_t k_dataBytes = 12'345'678;

Json::Value Parse(const std::string& text)
{
    Json::Value document;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &document, nullptr);
    return document;
}

/// The catalogue and the data it points at, on one server.
class Catalogues : public testing::Test
{
protected:
    Catalogues()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("presentationCatalogueURL", m_service.GetUrl("/shared/"));
        ConfigManager::SetStringVariable("projectCatalogueURL", m_service.GetUrl("/back"));
        ConfigManager::SetStringVariable("supportEmail", "help@example.org");
        ConfigManager::SetStringVariable("presentationCatalogueToken", "");
        WebUtils::Service::GetInstance().Init(2, {});
    }
    ~Catalogues() override { WebUtils::Service::GetInstance().Shutdown(); }

    std::vector<HttpRequest> Requests(const std::string& prefix) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest& request : m_service.GetRequests())
            if (request.target.starts_with(prefix))
                found.push_back(request);
        return found;
    }

    HttpReply Answer(const HttpRequest& request)
    {
        if (request.target == "/data/big")
            return {200, std::string(k_dataBytes, 'd')};
        if (request.target == "/data/small%20file" || request.target == "/data/small")
            return {200, "the data"};
        if (request.target.starts_with("/data/"))
            return {404, "gone"};
        if (request.target.starts_with("/shared/presentation/") && request.method == "GET")
            return m_entry;
        return {200, "{}"};
    }

    ScriptedDialogs m_user;
    HttpReply m_entry{200, "{}"};
    LoopbackServer m_service{[this](const HttpRequest& request) { return Answer(request); }};
    PresentationsDataSupplier m_presentations;
    ViewDataSupplier m_projects;
};
} // namespace

TEST_F(Catalogues, ASubmissionCarriesTheSizeThatTheLinkAnnounces)
{
    EXPECT_TRUE(m_presentations.CreateEntry(m_service.GetUrl("/data/big"), "Title", "Ada", "About \"it\"",
                                            "ada@example.org", "http://example.org/t.png"));
    const std::vector<HttpRequest> posts = Requests("/shared/presentation/");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(posts[0].body.ends_with("}\n"));
    EXPECT_EQ(posts[0].body.find(": "), std::string::npos) << "compact";
    const Json::Value entry = Parse(posts[0].body);
    EXPECT_THAT(entry.getMemberNames(),
                ElementsAre("author", "contact", "dataSize", "description", "hyperlink", "thumbnailUrl", "title"));
    EXPECT_EQ(entry["dataSize"], "12.345678");
    EXPECT_EQ(entry["description"], "About \"it\"");
    ASSERT_EQ(m_user.messages.size(), 1u);
    EXPECT_THAT(m_user.messages[0].text, testing::StartsWith("Your presentation has been submitted for review."));

    EXPECT_TRUE(m_projects.CreateEntry(m_service.GetUrl("/data/small"), "T", "A", "D", "C", "U"));
    EXPECT_EQ(Requests("/back/project/").size(), 1u);
    EXPECT_THAT(m_user.messages.back().text, testing::StartsWith("Your project has been submitted for review."));
}

TEST_F(Catalogues, ALinkWithoutALengthIsRefused)
{
    const LoopbackServer chunked(LoopbackServer::Raw{[](int socket) {
        char buffer[4096];
        recv(socket, buffer, sizeof(buffer), 0);
        const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                  "5\r\nhello\r\n0\r\n\r\n";
        send(socket, reply.data(), reply.size(), MSG_NOSIGNAL);
    }});
    EXPECT_FALSE(m_presentations.CreateEntry(chunked.GetUrl("/x"), "T", "A", "D", "C", "U"));
    ASSERT_EQ(m_user.messages.size(), 1u);
    EXPECT_THAT(m_user.messages[0].text,
                testing::StartsWith("No data was found at the link provided. Please contact help@example.org for "
                                    "support."));
    EXPECT_TRUE(Requests("/shared/").empty());
}

TEST_F(Catalogues, OnlyAnActiveWellFormedEntryIsRead)
{
    m_entry = HttpReply::Json(R"({"id": 7, "title": "Cells", "author": "Ada", "date_submitted": "2024-03-07",
        "description": "d", "hyperlink": "h", "thumbnailUrl": "t", "is_active": true, "dataSize": "12.5"})");
    const PresentationEntry entry = m_presentations.GetPresentation(7);
    EXPECT_EQ(Requests("/shared/presentation/").back().target, "/shared/presentation/7");
    EXPECT_EQ(entry.id, 7);
    EXPECT_EQ(entry.title + entry.author + entry.creationDateString, "CellsAda2024-03-07");
    EXPECT_TRUE(entry.published);
    EXPECT_FLOAT_EQ(entry.dataSizeMB, 12.5f);

    for (const char* body : {R"({"id": 7, "title": "Cells", "is_active": false})", R"({"id": 7, "title": "Cells"})",
                             R"({"id": "7", "is_active": true})", R"({"id": 7, "title": 3, "is_active": true})",
                             R"([{"id": 7, "is_active": true}])", R"(not json)"})
    {
        m_entry = {200, body};
        const PresentationEntry empty = m_presentations.GetPresentation(7);
        EXPECT_EQ(empty.id, 0) << body;
        EXPECT_EQ(empty.title, "") << body;
        EXPECT_FALSE(empty.published) << body;
    }
    m_entry = HttpReply::Json(R"({"id": 7, "is_active": true, "dataSize": "lots"})");
    EXPECT_EQ(m_presentations.GetPresentation(7).dataSizeMB, 0.0f);
    m_entry = {404, R"({"id": 7, "is_active": true})"};
    EXPECT_EQ(m_presentations.GetPresentation(7).id, 0);
}

TEST_F(Catalogues, ChangesCarryTheBearerTokenOnlyWhereItIsSafe)
{
    EXPECT_TRUE(m_presentations.DeleteEntry(3));
    EXPECT_TRUE(m_presentations.SetPublished(4, true));
    EXPECT_TRUE(m_presentations.SetPublished(5, false));
    const std::vector<HttpRequest> changes = Requests("/shared/");
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].method + " " + changes[0].target, "DELETE /shared/presentation/3");
    EXPECT_EQ(changes[1].method + " " + changes[1].target, "POST /shared/publishPresentation/4");
    EXPECT_EQ(changes[2].method + " " + changes[2].target, "POST /shared/unpublishPresentation/5");
    for (const HttpRequest& change : changes)
        EXPECT_EQ(change.headers.at("authorization"), "Bearer ");

    ConfigManager::SetStringVariable("presentationCatalogueToken", "s3cret-token");
    EXPECT_FALSE(m_presentations.DeleteEntry(3)) << "a token does not travel in the clear";
    EXPECT_EQ(Requests("/shared/").size(), 3u);
}

TEST_F(Catalogues, ADownloadIsWholeOrNothing)
{
    const fs::path target = fs::current_path() / "project.zip";
    EXPECT_TRUE(m_projects.DownloadProject(m_service.GetUrl("/data/small file"), target));
    EXPECT_EQ(ZR::ReadWholeFile(target), "the data");
    EXPECT_EQ(Requests("/data/small%20file").size(), 1u) << "the space as %20";
    EXPECT_EQ(m_projects.GetDownloadPercentage(), 0);

    EXPECT_FALSE(m_projects.DownloadProject(m_service.GetUrl("/data/missing"), target));
    EXPECT_EQ(ZR::ReadWholeFile(target), "the data") << "the earlier file is kept";
    EXPECT_FALSE(m_projects.DownloadProject("file:///etc/hostname", fs::current_path() / "other.zip"));
    EXPECT_FALSE(m_projects.DownloadProject(m_service.GetUrl("/data/small file"), target / "inside.zip"))
        << "beneath a file";
    EXPECT_FALSE(fs::exists(fs::current_path() / "other.zip"));
    EXPECT_EQ(m_projects.GetDownloadPercentage(), 0);

    EXPECT_EQ(m_presentations.GetThumbnail(m_service.GetUrl("/data/small file")), "dGhlIGRhdGE=");
    EXPECT_EQ(m_presentations.GetThumbnail(m_service.GetUrl("/data/missing")), "");
}
