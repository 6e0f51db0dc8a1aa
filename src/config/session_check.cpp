// The session check of `login` and the messages of a failed one.
#include "config/session_check.h"

#include <chrono>
#include <initializer_list>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/environment.h"
#include "net/http.h"
#include "net/url.h"
#include "result/fields.h"
#include "text/strings.h"

namespace vx::config {

namespace {

using nlohmann::json;

constexpr std::chrono::seconds kSessionTimeout{30};
// Longer plain-text bodies are more likely a stack trace than a message meant for a person.
constexpr size_t kMaxBodyMessage = 300;

const char* kindName(const json& v) {
  switch (v.type()) {
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

struct Field {
  const char* key;
  json::value_t kind;
};

// Checks `value` the way a typed record is decoded: null reads as an empty record, anything
// else must be an object whose known `fields` are each absent, null or of their kind.
Status checkRecord(const json& value, std::initializer_list<Field> fields) {
  if (value.is_null()) return {};
  if (!value.is_object()) return fail(fmt::format("cannot decode {} into an object", kindName(value)));
  for (const Field& f : fields) {
    auto it = value.find(f.key);
    if (it == value.end() || it->is_null() || it->type() == f.kind) continue;
    return fail(fmt::format("field \"{}\" holds {}, not {}", f.key, kindName(*it), kindName(json(f.kind))));
  }
  return {};
}

// Parses `raw` as one JSON value. The library's message loses its "[json.exception...] " tag.
Result<json> parseJSON(std::string_view raw) {
  try {
    return json::parse(raw);
  } catch (const json::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with('[')) {
      if (size_t end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    return fail(std::string(what));
  }
}

// The session answer: `success` must be true and `usercode` non-empty.
Result<bool> decodeSessionAnswer(std::string_view raw) {
  auto value = parseJSON(raw);
  if (!value) return std::unexpected(value.error());
  if (auto ok =
          checkRecord(*value, {{"success", json::value_t::boolean}, {"usercode", json::value_t::string}});
      !ok) {
    return std::unexpected(ok.error());
  }
  return result::isTrue(*value, "success") && !result::text(*value, "usercode").empty();
}

struct Envelope {
  std::string detail, message, code, errorMessage;
};

// The error envelope; fails when the body is not JSON or a read key holds another kind.
Result<Envelope> decodeEnvelope(std::string_view raw) {
  auto value = parseJSON(raw);
  if (!value) return std::unexpected(value.error());
  using Kind = json::value_t;
  if (auto ok = checkRecord(*value, {{"detail", Kind::string},
                                     {"message", Kind::string},
                                     {"code", Kind::string},
                                     {"error", Kind::object}});
      !ok) {
    return std::unexpected(ok.error());
  }
  const json& inner = result::object(*value, "error");
  if (auto ok = checkRecord(inner, {{"message", Kind::string}}); !ok) return std::unexpected(ok.error());
  return Envelope{result::text(*value, "detail"), result::text(*value, "message"),
                  result::text(*value, "code"), result::text(inner, "message")};
}

}  // namespace

bool looksLikeHTML(std::string_view s) {
  const std::string lower = text::toLower(text::trim(s));
  return lower.starts_with("<!doctype") || lower.starts_with("<html");
}

std::string parseLoginError(int status, std::string_view raw) {
  std::string body = text::trim(raw);
  if (looksLikeHTML(body))
    return fmt::format("HTTP {} from gateway (upstream unavailable or not deployed)", status);
  if (auto envelope = decodeEnvelope(raw)) {
    std::string msg = envelope->detail;
    if (msg.empty()) msg = envelope->message;
    if (msg.empty()) msg = envelope->errorMessage;
    if (msg.empty()) msg = body;
    if (!envelope->code.empty() && !msg.empty()) return envelope->code + ": " + msg;
    body = std::move(msg);
  }
  if (!body.empty() && body.size() <= kMaxBodyMessage) return body;
  return fmt::format("HTTP {}", status);
}

Status probeSession(const std::string& base, const std::string& headerName, const std::string& headerValue) {
  const std::string root = trimBaseURL(base);
  const std::string token = text::trim(headerValue);
  if (root.empty() || token.empty()) return fail("base URL and token are required");
  const std::string url = root + APIRelativePath("cli/session");

  net::Request request;
  request.method = "GET";
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  // As the credential, the token is never carried to another origin by a redirect.
  request.credential = std::pair{headerName, token};
  request.timeout = kSessionTimeout;
  auto response = net::send(request);
  if (!response) {
    const net::Failure& failure = response.error();
    if (failure.kind == net::FailureKind::Send) {
      return std::unexpected(wrapError("session check failed", Error{failure.message}));
    }
    return fail(failure.message);
  }
  // Another origin never saw the token, so whatever it answered says nothing about it.
  if (!net::sameOrigin(response->url, url))
    return fail(fmt::format("session check redirected to another origin ({})", response->url));

  if (response->status == 200) {
    auto accepted = decodeSessionAnswer(response->body);
    if (!accepted) return std::unexpected(wrapError("decode session response", accepted.error()));
    if (*accepted) return {};
    return fail(fmt::format("token rejected ({})", url));
  }
  return fail(
      fmt::format("{} ({})", parseLoginError(static_cast<int>(response->status), response->body), url));
}

Status ValidateNuvoGateway(const std::string& baseURL, const std::string& token) {
  return probeSession(baseURL, "Nuvo-Token", token);
}

Status ExchangeApptokenLogin(const std::string& baseURL, const std::string& apptoken) {
  return probeSession(baseURL, "APPTOKEN", apptoken);
}

}  // namespace vx::config
