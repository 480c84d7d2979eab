#include "online/http/service.h"

#include "support/data/loopbackserver.h"
#include "zrframework/zrstrings.h"

#include <gmock/gmock.h>
#include <json/value.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <csignal>

using namespace WebUtils;
using testing::HasSubstr;
using testing::Not;
using ErrorType = UrlConnection::ErrorType;

namespace
{
std::string Gzip(std::string text)
{
    std::string packed(text.size() + 100, 0);
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = text.size();
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = packed.size();
    deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    return packed.substr(0, stream.total_out);
}

HttpReply Route(const HttpRequest& request)
{
    const std::map<std::string, HttpReply> replies = {
        {"/json", {200, R"({"a": 7})", {"Content-Type: application/json; charset=utf-8", "Empty:"}}},
        {"/text", {200, R"({"a": 7})", {"Content-Type: text/plain"}}},
        {"/moved", {302, "", {"Location: /json", "Old: reply"}}},
        {"/loop", {302, "", {"Location: /loop"}}},
        {"/to-file", {302, "", {"Location: file:///etc/passwd"}}},
        {"/gzip", {200, Gzip(std::string(5000, 'x')), {"Content-Encoding: gzip"}}},
        {"/gone?token=s3cr3t-w0rd", {404, "no such thing", {"Set-Cookie: a=s3cr3t-w0rd", "Reason: moved house"}}},
        {"/stall", HttpReply::Stall()}};
    const auto found = replies.find(request.target);
    return found != replies.end() ? found->second : HttpReply{200, request.method + request.target + request.body};
}

class Http : public testing::Test
{
protected:
    Http()
    {
        s_log.clear();
        LoggingFunc = [](const char* format, va_list arguments) {
            static std::mutex mutex;
            const std::scoped_lock lock(mutex);
            s_log += ZR::FormatV(format, arguments);
        };
    }
    ~Http() override { LoggingFunc = nullptr; }

    UrlRequest Request(const std::string& target)
    {
        UrlRequest request;
        request.SetMethod(UrlRequest::GET);
        request.SetUrl(target.starts_with('/') ? m_server.GetUrl(target) : target);
        return request;
    }

    static UrlResponsePtr Send(UrlConnection& connection, const UrlRequest& request)
    {
        const auto response = std::make_shared<UrlResponse>();
        if (connection.AttachRequest(request, response))
            connection.RunRequest();
        return response;
    }
    UrlResponsePtr Get(const std::string& target) { return Send(m_connection, Request(target)); }

    void AwaitArrivals(size_t count)
    {
        while (m_server.GetRequests().size() < count)
            std::this_thread::yield();
    }

    static inline std::string s_log;
    LoopbackServer m_server{Route};
    UrlConnection m_connection{ConnectionSettings(5, 1)};
};

TEST_F(Http, SendsEachMethodWithNothingLeftOverFromTheLast)
{
    for (const auto& [method, echo] : {std::pair{UrlRequest::POST, "POST/echok=v&x=y"},
                                       {UrlRequest::NONE, "GET/echo"},
                                       {UrlRequest::DELETE, "DELETE/echo"},
                                       {UrlRequest::GET, "GET/echo?k=v&x=y"}})
    {
        UrlRequest request = Service().NewRequest();
        request.SetUrl(m_server.GetUrl("/echo"));
        request.SetMethod(method);
        request.AddParameter("k", "v");
        request.AddParameter("x", "y");
        EXPECT_EQ(Send(m_connection, request)->GetBody(), echo);
        EXPECT_TRUE(Send(m_connection, request)->HasFailed()) << "sent again without SetUrl";
    }
    EXPECT_EQ(m_server.GetRequests().back().headers.at("user-agent"), "Tevoran");
    EXPECT_EQ(m_server.GetRequests().back().headers.at("token-authorization"), "");
}

TEST_F(Http, FollowsRedirectsAndDecodesTheFinalReply)
{
    const UrlResponsePtr response = Get("/moved");
    EXPECT_TRUE(response->IsComplete());
    EXPECT_EQ(response->GetJson()["a"].asInt(), 7);
    EXPECT_EQ(response->GetHeader("Old"), nullptr);
    EXPECT_EQ(response->GetHeader("Empty"), nullptr);
    EXPECT_EQ(m_connection.GetProgress(), 100);
    EXPECT_TRUE(Get("/text")->GetJson().isNull());
    EXPECT_EQ(Get("/gzip")->GetBody(), std::string(5000, 'x'));

    UrlConnection literal(ConnectionSettings(5, 20, true, true, 1, false));
    EXPECT_EQ(Send(literal, Request("/moved"))->GetResponseCode(), 302);
}

TEST_F(Http, AnErrorReplyIsKeptAndLoggedWithoutItsSecrets)
{
    const UrlResponsePtr response = Get("/gone?token=s3cr3t-w0rd");
    EXPECT_TRUE(response->HasFailed());
    EXPECT_EQ(response->GetResponseCode(), 404);
    EXPECT_EQ(response->GetBody(), "no such thing");
    EXPECT_EQ(m_connection.GetState(), UrlConnection::State::IDLE);

    UrlRequest running = Request("http://me:s3cr3t-w0rd@127.0.0.1/s3cr3t-w0rd?s3cr3t-w0rd");
    running.SetStatus(RequestStatus::RUNNING);
    running.ClearData();
    EXPECT_THAT(s_log, AllOf(HasSubstr("moved house"), HasSubstr("Cannot modify data"), Not(HasSubstr("s3cr3t-w0rd"))));
}

TEST_F(Http, TransportErrorsAreToldApart)
{
    const std::string nobody = LoopbackServer(Route).GetUrl();
    for (const auto& [target, error] : {std::pair{"file:///etc/passwd", ErrorType::UNSUPPORTED_PROTOCOL},
                                        {"/loop", ErrorType::TOO_MANY_REDIRECTS},
                                        {"/to-file", ErrorType::UNSUPPORTED_PROTOCOL},
                                        {nobody.c_str(), ErrorType::COULDNT_CONNECT},
                                        {"/stall", ErrorType::CONNECTION_CANCELLED}})
    {
        EXPECT_TRUE(Get(target)->HasFailed()) << target;
        EXPECT_EQ(m_connection.GetLastError(), error) << target;
    }
}

TEST_F(Http, AnUntrustedCertificateFails)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::shared_ptr<EVP_PKEY> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::shared_ptr<X509> certificate(X509_new(), X509_free);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -1000);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 1000);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    X509_sign(certificate.get(), key.get(), EVP_sha256());

    const LoopbackServer impostor(LoopbackServer::Raw{[&](int socket) {
        const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        const std::shared_ptr<SSL> session(SSL_new(context.get()), SSL_free);
        SSL_use_cert_and_key(session.get(), certificate.get(), key.get(), nullptr, true);
        SSL_set_fd(session.get(), socket);
        SSL_accept(session.get());
    }});
    EXPECT_TRUE(Get("https://127.0.0.1:" + std::to_string(impostor.GetPort()))->HasFailed());
    EXPECT_THAT(s_log, HasSubstr("[60]")) << "libcurl's code for a certificate that it does not trust";
}

TEST_F(Http, ASizeCallbackEndsTheTransfer)
{
    double size = 0;
    UrlRequest request = Request("/json");
    request.SetSizeCallback([&](double bytes) { size = bytes; });
    EXPECT_TRUE(Send(m_connection, request)->HasFailed());
    EXPECT_EQ(size, 8);
}

TEST_F(Http, CancelAndShutdownReleaseEveryWaiter)
{
    Service service;
    service.Init(2, {});
    std::atomic<int> failures = 0;
    std::vector<UrlRequest> requests;
    for (int i = 0; i < 5; ++i)
    {
        requests.push_back(Request("/stall"));
        requests.back().SetCallback([&](UrlResponsePtr response) {
            failures += response->HasFailed();
            throw std::runtime_error("A worker outlives this");
        });
        service.AddRequest(requests.back());
    }
    AwaitArrivals(2);
    EXPECT_FALSE(service.Finished());

    service.Cancel(requests[2]);
    EXPECT_EQ(failures, 1);
    service.Cancel(requests[0]);
    AwaitArrivals(3);
    EXPECT_EQ(requests[3].GetStatus(), RequestStatus::RUNNING);
    EXPECT_EQ(requests[4].GetStatus(), RequestStatus::READY);

    service.Shutdown();
    EXPECT_EQ(failures, 5);
    EXPECT_TRUE(service.Fetch(Request("/json"))->HasFailed());
    service.Init(1, {});
    EXPECT_TRUE(service.Fetch(Request("/json"))->IsComplete());
}

TEST(UrlEncode, KeepsOnlyThePlainCharacters)
{
    std::string text = "a b/~\xB5$-_.+!*'(),";
    UrlEncode(text, text);
    EXPECT_EQ(text, "a%20b%2F%7E%B5$-_.+!*'(),");
}
} // namespace
