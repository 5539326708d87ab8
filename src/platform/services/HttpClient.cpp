// HTTP GET over libcurl, and the scripted client; see HttpClient.h.
#include "platform/services/HttpClient.h"

#include <curl/curl.h>

#include <thread>

#include "platform/services/Services.h"
#include "platform/services/detail/CurlTransfer.h"

namespace cs {

namespace {

// Decides whether an address may be fetched, then answers the request either through libcurl or
// from a table of prepared answers. In the libcurl client, a Get that passes the checks starts a
// thread; that thread configures a handle, performs the transfer and stores the result under the
// client's mutex. Refused requests join the same list already marked finished, so success and
// failure both reach the caller through DeliverFinished. The cancel flag is shared by the client's
// transfers, while the mutex guards the list and each finished mark. The scripted client applies
// the same address rule and byte limit without threads.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "127.0.0.1", "127.0.0.1:8080", "localhost:1" followed by "/" or nothing.
bool IsLoopbackAuthority(std::string_view rest) {
    for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("localhost")}) {
        // A matching prefix is not enough: what follows the host must also fit.
        // "localhost.example/" leaves ".example/", which fails the test at the end of the loop
        // body, so the address is refused.
        if (!StartsWith(rest, host)) continue;
        std::string_view after = rest.substr(host.size());
        if (!after.empty() && after[0] == ':') {
            size_t digits = 1;
            while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') ++digits;
            if (digits == 1 || digits > 6) return false;
            after = after.substr(digits);
        }
        if (after.empty() || after[0] == '/' || after[0] == '?') return true;
    }
    return false;
}

}  // namespace

bool IsAllowedHttpAddress(std::string_view url, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.empty()) return refuse("no address");
    if (url.size() > 2048) return refuse("the address is longer than 2048 characters");
    // Reading the bytes as unsigned keeps those from 0x80 up from turning negative where char is
    // signed, which would make them count as control characters here.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\\') return refuse("the address has a space, quote or control character");
    if (StartsWith(url, "https://")) {
        if (url.size() == 8 || url[8] == '/') return refuse("the address names no host");
        return true;
    }
    if (StartsWith(url, "http://")) {
        if (IsLoopbackAuthority(url.substr(7))) return true;
        return refuse("plain http is only for this machine (127.0.0.1 or localhost); use https");
    }
    return refuse("only https addresses are fetched");
}

HttpResponse HttpFailure(std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    return r;
}

// ---------------------------------------------------------------- libcurl

struct CurlHttpClient::Transfer {
    // The transfer's thread reads this by reference for as long as it runs, so it must not change
    // after the thread starts.
    HttpRequest request;
    HttpDone done;
    std::thread thread;
    bool finished = false;  // guarded by the client's mutex
    HttpResponse response;
};

namespace {

struct Sink {
    std::string* body = nullptr;
    size_t limit = 0;
    bool overflowed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The test comes before the append, so the body never grows beyond the limit, and reaching it
    // exactly is accepted. With a limit of 262144 and 260000 bytes held, a block of 2144 fits and
    // one of 2145 stops the transfer.
    if (sink->body->size() + n > sink->limit) {
        sink->overflowed = true;
        return 0;  // curl stops the transfer with a write error
    }
    sink->body->append(data, n);
    return n;
}

// Called by libcurl on the transfer's own thread, hence the atomic flag. An abort makes
// curl_easy_perform return an error code, which RunCurlTransfer reports like other transfer
// errors.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;  // non-zero aborts
}

// Sets the options a transfer stands on, each checked: an empty answer when libcurl took them all,
// else what it would not take. A libcurl older than 7.85 has no _STR protocol options; the older
// bit masks say the same.
std::string SetOptions(CURL* curl, detail::CurlSetopt setopt, const HttpRequest& request, Sink& sink, char* errorText,
                       std::atomic<bool>& cancelled) {
    std::string refused;
    auto check = [&](CURLcode code, const char* option, const char* purpose) {
        // Only the first refusal is kept. The result covers earlier calls too, so once one option
        // has been refused check keeps answering false.
        if (code != CURLE_OK && refused.empty())
            refused = std::string("libcurl does not take ") + option + " (" + purpose + "): " + curl_easy_strerror(code);
        return refused.empty();
    };
    auto protocols = [&](CURLoption names, const char* nameText, const char* namesValue, CURLoption mask, const char* maskText,
                         long maskValue, const char* purpose) {
        const CURLcode byName = setopt(curl, names, namesValue);
        // Only "unknown option" leads to the bit mask. Another error from the named option is
        // reported as a refusal, because it means libcurl knows the option but did not accept the
        // setting.
        if (byName == CURLE_UNKNOWN_OPTION) return check(setopt(curl, mask, maskValue), maskText, purpose);
        return check(byName, nameText, purpose);
    };
    const long timeoutMs = static_cast<long>(request.timeoutSeconds * 1000.0);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // the bit masks, for an older libcurl
#endif
    // The && chain stops at the first option refused, so later ones are not even tried. The handle
    // keeps pointers to errorText, sink and cancelled, which must therefore outlive the transfer.
    const bool all =
        check(setopt(curl, CURLOPT_ERRORBUFFER, errorText), "CURLOPT_ERRORBUFFER", "the error's text") &&
        check(setopt(curl, CURLOPT_URL, request.url.c_str()), "CURLOPT_URL", "the address") &&
        check(setopt(curl, CURLOPT_NOSIGNAL, 1L), "CURLOPT_NOSIGNAL", "no signals on a thread") &&
        protocols(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "https,http", CURLOPT_PROTOCOLS, "CURLOPT_PROTOCOLS",
                  CURLPROTO_HTTPS | CURLPROTO_HTTP, "https, and http only as the address rule lets it") &&
        // A redirect may never leave https, even from a loopback http address.
        protocols(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", "https", CURLOPT_REDIR_PROTOCOLS,
                  "CURLOPT_REDIR_PROTOCOLS", CURLPROTO_HTTPS, "redirects only to https") &&
        check(setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L), "CURLOPT_FOLLOWLOCATION", "redirects") &&
        check(setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects)), "CURLOPT_MAXREDIRS", "the most redirects") &&
        check(setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L), "CURLOPT_SSL_VERIFYPEER", "checked certificates") &&
        check(setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L), "CURLOPT_SSL_VERIFYHOST", "checked host names") &&
        check(setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs), "CURLOPT_TIMEOUT_MS", "the time-out") &&
        check(setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs), "CURLOPT_CONNECTTIMEOUT_MS", "the time-out") &&
        check(setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes)), "CURLOPT_MAXFILESIZE_LARGE",
              "the byte limit") &&
        check(setopt(curl, CURLOPT_USERAGENT, "CakeShop/0.1"), "CURLOPT_USERAGENT", "the game's name") &&
        check(setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody), "CURLOPT_WRITEFUNCTION", "the byte limit") &&
        check(setopt(curl, CURLOPT_WRITEDATA, &sink), "CURLOPT_WRITEDATA", "the byte limit") &&
        check(setopt(curl, CURLOPT_NOPROGRESS, 0L), "CURLOPT_NOPROGRESS", "cancelling") &&
        check(setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress), "CURLOPT_XFERINFOFUNCTION", "cancelling") &&
        check(setopt(curl, CURLOPT_XFERINFODATA, &cancelled), "CURLOPT_XFERINFODATA", "cancelling");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return all ? std::string() : refused;
}

}  // namespace

// Runs one blocking transfer on the calling thread and turns each outcome into a response, without
// touching the client or its mutex. The handle is created and freed within the call, so
// simultaneous transfers share no handle.
HttpResponse detail::RunCurlTransfer(const HttpRequest& request, std::atomic<bool>& cancelled, CurlSetopt setopt) {
    CURL* curl = curl_easy_init();
    if (!curl) return HttpFailure("http: cannot start a transfer");
    HttpResponse response;
    // The sink writes straight into response.body, so response has to stay in place until
    // curl_easy_perform returns.
    Sink sink{&response.body, request.maxBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string where = "http: " + request.url + ": ";
    if (const std::string refused = SetOptions(curl, setopt, request, sink, errorText, cancelled); !refused.empty()) {
        curl_easy_cleanup(curl);
        return HttpFailure(where + "refused, nothing sent: " + refused);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* type = nullptr;
    // The string behind type belongs to the handle, so it is copied before the clean-up below
    // frees it.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) response.contentType = type;
    curl_easy_cleanup(curl);

    // The order of these tests picks the message. An overflow in WriteBody comes back as a plain
    // write error, so the flag is looked at before the general branch can report it.
    // CURLE_FILESIZE_EXCEEDED covers an answer whose announced length is already too large. An
    // unsupported protocol is blamed on a redirect only when the last status was 3xx.
    if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = where + "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL && response.status >= 300 && response.status < 400) {
        response.error = where + "redirected to an address that is not https";
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        response.error = where + "more than " + std::to_string(request.maxRedirects) + " redirects";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        response.error = where + "no answer within " + std::to_string(static_cast<int>(request.timeoutSeconds * 1000)) + " ms";
    } else if (code != CURLE_OK) {
        // libcurl may leave the buffer empty for some errors; since it starts zeroed, its first
        // byte tells whether there is a detailed text to prefer.
        response.error = where + (errorText[0] ? errorText : curl_easy_strerror(code));
    } else if (response.status < 200 || response.status > 299) {
        response.error = where + "HTTP status " + std::to_string(response.status);
    }
    response.ok = response.error.empty();
    // Drops a partly received body as well as the page sent with an error status: a 404 keeps its
    // status and content type but hands over no body.
    if (!response.ok) response.body.clear();
    return response;
}

namespace {

// libcurl's set-up, once, by the first Get (on the main thread, before any transfer thread).
const std::string& CurlReady() {
    // A function's static is initialised once, so a failed start is remembered and each later Get
    // that reaches this point receives the same error.
    static const std::string error = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? "" : "http: libcurl did not start";
    return error;
}

}  // namespace

CurlHttpClient::CurlHttpClient() = default;

CurlHttpClient::~CurlHttpClient() {
    cancelled_->store(true);
    std::vector<std::shared_ptr<Transfer>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is emptied under the lock but the threads are joined outside it: a thread
        // ending its transfer needs the mutex in Finish, and joining while holding it would
        // deadlock. The local vector keeps each Transfer alive until its thread is done.
        all.swap(transfers_);
    }
    for (auto& t : all)
        if (t->thread.joinable()) t->thread.join();
}

void CurlHttpClient::Finish(Transfer& transfer, HttpResponse response) {
    std::lock_guard<std::mutex> lock(mutex_);
    transfer.response = std::move(response);
    transfer.finished = true;
}

void CurlHttpClient::Get(HttpRequest request, HttpDone done) {
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    // The shared pointer is moved into the list below, so this plain pointer is what the rest of
    // the function and the thread use.
    Transfer* t = transfer.get();
    std::string why;
    if (!IsAllowedHttpAddress(t->request.url, &why)) {
        t->response = HttpFailure("http: refused " + LoggableText(t->request.url) + ": " + why);
        t->finished = true;
        std::lock_guard<std::mutex> lock(mutex_);
        transfers_.push_back(std::move(transfer));
        return;
    }
    if (const std::string& missing = CurlReady(); !missing.empty()) {
        t->response = HttpFailure(missing);
        t->finished = true;
        std::lock_guard<std::mutex> lock(mutex_);
        transfers_.push_back(std::move(transfer));
        return;
    }
    // The lock is held until the thread object has been assigned. A very quick transfer must wait
    // in Finish, so DeliverFinished cannot see it finished while t->thread is still being set.
    std::lock_guard<std::mutex> lock(mutex_);
    transfers_.push_back(std::move(transfer));
    // The thread keeps the cancel flag alive by itself; the Transfer outlives it (joined before
    // it is freed, in DeliverFinished or the destructor).
    t->thread = std::thread([this, t, cancelled = cancelled_] { Finish(*t, detail::RunCurlTransfer(t->request, *cancelled)); });
}

void CurlHttpClient::DeliverFinished() {
    std::vector<std::shared_ptr<Transfer>> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if ((*it)->finished) {
                done.push_back(std::move(*it));
                it = transfers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Callbacks run outside the lock: they may start new requests.
    for (auto& t : done) {
        // The thread has already passed its last real work in Finish, so this wait is short. It is
        // still required, because destroying a joinable std::thread ends the program. Refused
        // requests never had a thread and skip it.
        if (t->thread.joinable()) t->thread.join();
        if (t->done) t->done(std::move(t->response));
    }
}

void CurlHttpClient::Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The entries stay in the list, so Pending still counts them until DeliverFinished collects
    // them and finds no callback to run.
    for (auto& t : transfers_) t->done = nullptr;
}

size_t CurlHttpClient::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transfers_.size();
}

// ---------------------------------------------------------------- scripted

void ScriptedHttpClient::Serve(std::string url, HttpResponse response) { answers_[std::move(url)] = std::move(response); }

void ScriptedHttpClient::Get(HttpRequest request, HttpDone done) {
    requested_.push_back(request.url);
    std::string why;
    HttpResponse answer;
    if (!IsAllowedHttpAddress(request.url, &why)) {
        answer = HttpFailure("http: refused " + LoggableText(request.url) + ": " + why);
    } else if (auto it = answers_.find(request.url); it == answers_.end()) {
        answer = HttpFailure("http: " + request.url + ": could not connect (offline)");
    } else if (it->second.ok && it->second.body.size() > request.maxBytes) {
        answer = HttpFailure("http: " + request.url + ": the answer is larger than " + std::to_string(request.maxBytes) + " bytes");
    } else {
        // Copied rather than moved, so the prepared answer serves later requests too. A failure
        // prepared without a text gets one from its status, such as "HTTP status 404".
        answer = it->second;
        if (!answer.ok && answer.error.empty()) answer.error = "http: " + request.url + ": HTTP status " + std::to_string(answer.status);
    }
    queued_.emplace_back(std::move(done), std::move(answer));
}

void ScriptedHttpClient::DeliverFinished() {
    std::vector<std::pair<HttpDone, HttpResponse>> now;
    // Callbacks may call Get, which appends to queued_. Walking a separate vector keeps the
    // iteration valid and leaves those new answers for the next call.
    now.swap(queued_);
    for (auto& [done, response] : now) {
        if (done) done(std::move(response));
    }
}

}  // namespace cs
