// One transfer over libcurl, as CurlHttpClient runs it on a thread of its own: every option it
// relies on (https and loopback http only, redirects only to https and only so many, checked
// certificates and host names, the time-out, the byte limit, the cancel flag) is set and its
// result checked; when libcurl refuses one the transfer is refused before anything is sent, and the
// answer's error names the option. Apart from HttpClient.cpp so the tests can hand in a setopt
// that refuses an option on purpose. Depends on libcurl.
#pragma once

#include <curl/curl.h>

#include <atomic>

#include "platform/services/HttpClient.h"

namespace cs::detail {

// curl_easy_setopt, or a stand-in of the same shape.
using CurlSetopt = CURLcode (*)(CURL*, CURLoption, ...);

// Runs the GET to its end (or its cancel) and says how it went. libcurl must have been set up
// (curl_global_init) before.
HttpResponse RunCurlTransfer(const HttpRequest& request, std::atomic<bool>& cancelled, CurlSetopt setopt = &curl_easy_setopt);

}  // namespace cs::detail
