// HTTP GET for the few things the game downloads (the publisher's remote settings, the
// cross-promotion descriptors and their pictures). Requests never block the frame: the window's
// client runs each transfer on a thread of its own with libcurl, and every answer — success,
// failure or a refused address — is handed to the game on the main thread when the engine calls
// DeliverFinished() between frames, never inside Get().
//
// What is let through: https addresses, and plain http only to this machine (127.0.0.1 or
// localhost, which is what the tests serve on). Anything else is refused with an error answer.
// Every failure reaches the caller as an error answer and is logged once, by the caller. Redirects are followed at most `maxRedirects` times and only to https; a transfer
// stops at its total timeout and at its byte limit (an answer that grows past the limit is an
// error, never a truncated success). No address is built into the game: every one comes from
// content or the player's configuration.
//
// Two implementations behind one interface:
//   - CurlHttpClient: the window's (libcurl with OpenSSL, certificates checked; a libcurl that
//     will not take one of the options these limits stand on refuses the transfer).
//   - ScriptedHttpClient: the headless driver's and the game tests': answers set by hand per
//     address, delivered at the next DeliverFinished(); an address with no answer fails as offline.
//     Scripted runs stay deterministic because nothing depends on real transfer times.
// Depends on libcurl (in HttpClient.cpp and detail/CurlTransfer.h only), linked, and set up when
// the first transfer starts.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cs {

struct HttpRequest {
    std::string url;
    size_t maxBytes = 256 * 1024;  // the body may be at most this long
    double timeoutSeconds = 10.0;  // the whole transfer, connection included
    int maxRedirects = 3;
};

struct HttpResponse {
    bool ok = false;          // the transfer finished with a 2xx status within the limits
    long status = 0;          // the HTTP status (0 when no answer came)
    std::string body;         // empty unless ok
    std::string contentType;  // as the server sent it ("" when none)
    std::string error;        // why it is not ok; empty when ok
};

using HttpDone = std::function<void(HttpResponse)>;

// Whether the address may be fetched: "https://HOST..." or "http://127.0.0.1[:PORT]/..." or
// "http://localhost[:PORT]/...". No spaces or control characters. `why` says what is wrong.
bool IsAllowedHttpAddress(std::string_view url, std::string* why = nullptr);

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a GET. `done` runs once, on the main thread, from a later DeliverFinished().
    virtual void Get(HttpRequest request, HttpDone done) = 0;
    // Runs the callbacks of every transfer that has finished (the engine, between frames).
    virtual void DeliverFinished() = 0;
    // Requests started whose callback has not run yet.
    virtual size_t Pending() const = 0;
    // Forgets every callback not yet run (the engine that asked is going away): transfers still
    // running finish and their answers are dropped.
    virtual void Abandon() = 0;
};

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    // Cancels transfers still running and waits for their threads (curl looks at the cancel flag
    // at least once a second).
    ~CurlHttpClient() override;
    void Get(HttpRequest request, HttpDone done) override;
    void DeliverFinished() override;
    size_t Pending() const override;
    void Abandon() override;

private:
    struct Transfer;
    void Finish(Transfer& transfer, HttpResponse response);
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> transfers_ = {};  // guarded by mutex_
};

class ScriptedHttpClient final : public HttpClient {
public:
    // The answer every later GET of exactly that address gets (a non-ok answer is a failure).
    void Serve(std::string url, HttpResponse response);
    // Forgets every answer: each address then fails as offline.
    void ServeNothing() { answers_.clear(); }
    void Get(HttpRequest request, HttpDone done) override;
    void DeliverFinished() override;
    size_t Pending() const override { return queued_.size(); }
    void Abandon() override { queued_.clear(); }
    // Every address asked for, in order (refused ones included).
    const std::vector<std::string>& Requested() const { return requested_; }

private:
    std::map<std::string, HttpResponse, std::less<>> answers_ = {};
    std::vector<std::pair<HttpDone, HttpResponse>> queued_ = {};
    std::vector<std::string> requested_ = {};
};

// The answer for a request that is refused or fails before any transfer: logged by the caller.
HttpResponse HttpFailure(std::string error);

}  // namespace cs
