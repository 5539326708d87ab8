// The HTTP client against a server of our own on 127.0.0.1: answers come back only through
// DeliverFinished (never inside Get), and every limit the game relies on holds: the address rule,
// the byte limit, the time-out, redirects that stay on https, HTTP errors. The scripted client is
// checked for the same contract, since the driver and the game tests stand on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/services/HttpClient.h"
#include "platform/services/detail/CurlTransfer.h"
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

// A libcurl that will not take some options: the options it refuses as unknown (an older
// libcurl) or as not built in (one without TLS); every other option goes to the real libcurl, by
// the type its number says. The long values asked for are kept.
struct PickyCurl {
    std::vector<CURLoption> unknown;
    std::vector<CURLoption> notBuiltIn;
    std::map<CURLoption, long> longs;
};
PickyCurl* picky = nullptr;

CURLcode PickySetopt(CURL* curl, CURLoption option, ...) {
    auto has = [](const std::vector<CURLoption>& list, CURLoption o) { return std::find(list.begin(), list.end(), o) != list.end(); };
    if (has(picky->unknown, option)) return CURLE_UNKNOWN_OPTION;
    if (has(picky->notBuiltIn, option)) return CURLE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        const long value = va_arg(args, long);
        picky->longs[option] = value;
        code = curl_easy_setopt(curl, option, value);
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = curl_easy_setopt(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = curl_easy_setopt(curl, option, va_arg(args, void (*)()));
    } else {
        code = curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
    }
    va_end(args);
    return code;
}

HttpResponse PickyFetch(PickyCurl& curl, const std::string& url) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    EXPECT_TRUE(ready);
    picky = &curl;
    std::atomic<bool> cancelled{false};
    HttpResponse r = detail::RunCurlTransfer(Req(url), cancelled, &PickySetopt);
    picky = nullptr;
    return r;
}

// The older protocol options are deprecated in the libcurl these tests build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TEST(HttpClientTest, ALibcurlThatWillNotKeepALimitSendsNothing) {
    LoopbackHttpServer server;
    server.Route("/ok.json", {200, "{}", "application/json"});
    struct Case {
        std::vector<CURLoption> unknown;
        std::vector<CURLoption> notBuiltIn;
        const char* named;
    };
    const Case cases[] = {
        {{}, {CURLOPT_SSL_VERIFYPEER}, "CURLOPT_SSL_VERIFYPEER (checked certificates)"},
        {{}, {CURLOPT_SSL_VERIFYHOST}, "CURLOPT_SSL_VERIFYHOST (checked host names)"},
        {{}, {CURLOPT_PROTOCOLS_STR}, "CURLOPT_PROTOCOLS_STR"},
        {{CURLOPT_PROTOCOLS_STR}, {CURLOPT_PROTOCOLS}, "CURLOPT_PROTOCOLS (https"},
        {{CURLOPT_REDIR_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS}, {}, "CURLOPT_REDIR_PROTOCOLS (redirects only to https)"},
        {{}, {CURLOPT_MAXREDIRS}, "CURLOPT_MAXREDIRS"},
        {{}, {CURLOPT_MAXFILESIZE_LARGE}, "CURLOPT_MAXFILESIZE_LARGE (the byte limit)"},
        {{}, {CURLOPT_XFERINFOFUNCTION}, "CURLOPT_XFERINFOFUNCTION (cancelling)"},
    };
    for (const Case& c : cases) {
        PickyCurl curl{c.unknown, c.notBuiltIn, {}};
        const HttpResponse r = PickyFetch(curl, server.Url("/ok.json"));
        EXPECT_FALSE(r.ok) << c.named;
        EXPECT_NE(r.error.find("refused, nothing sent: libcurl does not take"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
    }
    EXPECT_TRUE(server.Requests().empty()) << "a refused transfer sends nothing";
}

// A libcurl older than 7.85 knows only the protocol bit masks: they are set instead, and they
// hold (a redirect to plain http is still refused).
TEST(HttpClientTest, AnOlderLibcurlKeepsToHttpsByTheBitMasks) {
    LoopbackHttpServer server;
    server.Route("/ok.json", {200, "{}", "application/json"});
    LoopbackRoute toHttp{302, "", ""};
    toHttp.location = server.Url("/ok.json");
    server.Route("/to-http", toHttp);
    PickyCurl curl{{CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR}, {}, {}};
    const HttpResponse ok = PickyFetch(curl, server.Url("/ok.json"));
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(curl.longs[CURLOPT_PROTOCOLS], CURLPROTO_HTTPS | CURLPROTO_HTTP);
    EXPECT_EQ(curl.longs[CURLOPT_REDIR_PROTOCOLS], CURLPROTO_HTTPS);
    const HttpResponse redirected = PickyFetch(curl, server.Url("/to-http"));
    EXPECT_FALSE(redirected.ok);
    EXPECT_NE(redirected.error.find("not https"), std::string::npos) << redirected.error;
}

#pragma GCC diagnostic pop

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
