// The HTTP client against a server of our own on 127.0.0.1: answers come back only through
// DeliverFinished (never inside Get), and every limit the game relies on holds: the address rule,
// the byte limit, the time-out, redirects that stay on https, HTTP errors. The scripted client is
// checked for the same contract, since the driver and the game tests stand on it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/services/HttpClient.h"
#include "tests/support/LoopbackHttpServer.h"

namespace cs::testing {
namespace {

// Runs the request and pumps deliveries as the engine would between frames, until the answer
// comes (bounded, so a broken client fails the test instead of hanging it).
HttpResponse Fetch(HttpClient& http, HttpRequest request) {
    bool done = false;
    HttpResponse out;
    http.Get(std::move(request), [&](HttpResponse r) {
        out = std::move(r);
        done = true;
    });
    EXPECT_FALSE(done) << "an answer is never delivered inside Get";
    for (int i = 0; i < 3000 && !done; ++i) {
        http.DeliverFinished();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done) << "no answer was delivered";
    return out;
}

HttpRequest Req(std::string url, size_t maxBytes = 256 * 1024, double timeout = 10.0) {
    HttpRequest r;
    r.url = std::move(url);
    r.maxBytes = maxBytes;
    r.timeoutSeconds = timeout;
    return r;
}

TEST(HttpClientTest, AddressRule) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cakeshop.example/promo.json", true},
        {"https://cakeshop.example", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.0.0.1/x", true},
        {"http://localhost:9/x", true},
        {"http://cakeshop.example/promo.json", false},  // plain http off this machine
        {"http://127.0.0.1.evil.example/x", false},     // looks like loopback, is not
        {"http://localhost@evil.example/x", false},
        {"http://127.0.0.1:/x", false},
        {"ftp://cakeshop.example/x", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"https://cakeshop.example/a b", false},
        {"https://cakeshop.example/\"q", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAllowedHttpAddress(c.url), c.allowed) << c.url;
}

TEST(HttpClientTest, AnswersArriveBetweenFramesWithBodyAndType) {
    LoopbackHttpServer server;
    server.Route("/ok.json", {200, R"({"Version": 3})", "application/json"});
    CurlHttpClient http;
    const HttpResponse r = Fetch(http, Req(server.Url("/ok.json")));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"Version": 3})");
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(http.Pending(), 0u);
}

TEST(HttpClientTest, FailuresNameTheirCauseAndCarryNoBody) {
    LoopbackHttpServer server;
    server.Route("/missing", {404, "gone", "text/plain"});
    server.Route("/big", {200, std::string(10 * 1024 * 1024, 'x'), "application/json"});
    LoopbackRoute stream;
    stream.streamBytes = 10 * 1024 * 1024;  // no length announced: the running count must stop it
    server.Route("/stream", stream);
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.Route("/silent", silent);
    LoopbackRoute toHttp{302, "", ""};
    toHttp.location = server.Url("/missing");  // a redirect to plain http, even to loopback
    server.Route("/to-http", toHttp);
    LoopbackRoute loop{302, "", ""};
    loop.location = server.Url("/loop");
    server.Route("/loop", loop);

    struct Case {
        const char* path;
        double timeout;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/missing", 10.0, "HTTP status 404"},
        {"/big", 10.0, "larger than 262144 bytes"},
        {"/stream", 10.0, "larger than 262144 bytes"},
        {"/silent", 0.3, "no answer within 300 ms"},
        {"/to-http", 10.0, "not https"},
        {"/loop", 10.0, "not https"},  // the first hop already leaves https
    };
    CurlHttpClient http;
    for (const Case& c : cases) {
        const HttpResponse r = Fetch(http, Req(server.Url(c.path), 256 * 1024, c.timeout));
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_TRUE(r.body.empty()) << c.path;
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.path << ": " << r.error;
    }
}

TEST(HttpClientTest, RefusedAddressesSendNothingAndStillAnswerLater) {
    LoopbackHttpServer server;
    CurlHttpClient curl;
    ScriptedHttpClient scripted;
    for (HttpClient* http : {static_cast<HttpClient*>(&curl), static_cast<HttpClient*>(&scripted)}) {
        for (const char* url : {"http://cakeshop.example/promo.json", "ftp://127.0.0.1/x"}) {
            const HttpResponse r = Fetch(*http, Req(url));
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;
        }
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClientTest, ClosingWithATransferRunningReturnsPromptly) {
    LoopbackHttpServer server;
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.Route("/silent", silent);
    bool called = false;
    {
        CurlHttpClient http;
        http.Get(Req(server.Url("/silent")), [&](HttpResponse) { called = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(http.Pending(), 1u);
    }  // would wait the full 10 s if the transfer were not cancelled; the test's timeout catches that
    EXPECT_FALSE(called) << "a callback never runs after its client is gone";
}

TEST(HttpClientTest, ScriptedClientAnswersByAddressAndHoldsTheLimit) {
    ScriptedHttpClient http;
    HttpResponse good;
    good.ok = true;
    good.status = 200;
    good.body = "abc";
    http.Serve("https://cakeshop.example/a", good);
    HttpResponse error;
    error.status = 500;
    http.Serve("https://cakeshop.example/b", error);

    EXPECT_EQ(Fetch(http, Req("https://cakeshop.example/a")).body, "abc");
    EXPECT_NE(Fetch(http, Req("https://cakeshop.example/a", 2)).error.find("larger than 2 bytes"), std::string::npos);
    EXPECT_NE(Fetch(http, Req("https://cakeshop.example/b")).error.find("HTTP status 500"), std::string::npos);
    EXPECT_NE(Fetch(http, Req("https://cakeshop.example/c")).error.find("offline"), std::string::npos);
    EXPECT_EQ(http.Requested().size(), 4u);

    bool called = false;
    http.Get(Req("https://cakeshop.example/a"), [&](HttpResponse) { called = true; });
    http.Abandon();
    http.DeliverFinished();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace cs::testing
