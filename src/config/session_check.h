// The session check of `login`: one GET of "cli/session" that proves a token before it is stored.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vx::config {

// Sends GET <base>/api/v1/cli/session with "Accept: application/json" and the one credential
// header `headerName`: `headerValue`, within 30 seconds overall. The token stays with `base`'s
// origin: a redirect elsewhere is followed without it, and an answer from there is a failure.
// Succeeds only on status 200 with a JSON object whose `success` is true and whose `usercode` is
// non-empty.
//
// Errors: "base URL and token are required" (nothing sent); the transport's message when the
// URL is malformed; "session check failed: <cause>" when no answer came; the read error when the
// body broke off; "session check redirected to another origin (<answering url>)";
// "decode session response: <cause>"; "token rejected (<url>)"; and for any other status
// "<parseLoginError text> (<url>)", where <url> is the full probe URL.
Status probeSession(const std::string& base, const std::string& headerName, const std::string& headerValue);

// The message of a failed session check with `status` and body `raw`: a gateway note for an
// HTML page; else the error envelope's `detail`, `message` or `error.message` (prefixed by
// "<code>: " when `code` is set); else the trimmed body when it is at most 300 bytes; else
// "HTTP <status>".
std::string parseLoginError(int status, std::string_view raw);

// True when `s`, trimmed, starts with "<!doctype" or "<html" in any letter case.
bool looksLikeHTML(std::string_view s);

// The session check of a gateway key, sent as Nuvo-Token; fails as probeSession does.
Status ValidateNuvoGateway(const std::string& baseURL, const std::string& token);
// The session check of an app token, sent as APPTOKEN; fails as probeSession does.
Status ExchangeApptokenLogin(const std::string& baseURL, const std::string& apptoken);

}  // namespace vx::config
