// Routing and authentication.
#include "http/router.h"

#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>

#include <fmt/format.h>

#include "api/result.h"
#include "tools/delete.h"
#include "tools/exec.h"
#include "tools/patch.h"
#include "tools/read.h"
#include "tools/search.h"
#include "tools/spaces.h"
#include "tools/upload.h"
#include "tools/write.h"

namespace dev::http {

using nlohmann::json;

namespace {

constexpr const char* kRoutePattern = R"(/(?:gw/space/)?api/v1/(.+))";

// Workers for connections: a few slow or idle clients must not hold every one of them.
constexpr size_t kWorkers = 64;
// Longest wait for the next piece of a request's headers or body.
constexpr time_t kReadTimeoutSeconds = 5;

// A request body as read: the raw text, or the parts of a multipart form.
struct Payload {
  std::string text;
  tools::Form form;
};

// What a handler gets: the caller, the decoded body and, for space endpoints, the space.
struct Call {
  const std::string& user;
  const json& body;
  const tools::Form& form;
  const spaces::Space* space;
  const httplib::Request& request;
};

enum class BodyKind { none, json, multipart };
enum class Lock { none, shared, exclusive };

struct Route {
  const char* method;
  const char* name;
  BodyKind body;
  const char* spaceKey;  // the body key naming the space; nullptr for endpoints without one
  Lock lock;
  std::function<json(Service&, const Call&)> handle;
};

const std::vector<Route>& routes() {
  static const std::vector<Route> kRoutes = {
      {"GET", "cli/session", BodyKind::none, nullptr, Lock::none,
       [](Service&, const Call& c) {
         return json{{"success", true}, {"usercode", c.user}, {"user", c.user}};
       }},
      {"GET", "tools/spaces", BodyKind::none, nullptr, Lock::none,
       [](Service& s, const Call& c) {
         return tools::listSpaces(s.registry, c.user, c.request.get_param_value("relation"));
       }},
      {"POST", "tools/read/file", BodyKind::json, "space_root", Lock::shared,
       [](Service&, const Call& c) { return tools::readFile(*c.space, c.body); }},
      {"POST", "tools/read/file/raw", BodyKind::json, "space_root", Lock::shared,
       [](Service&, const Call& c) { return tools::readRaw(*c.space, c.body); }},
      {"POST", "tools/write/file", BodyKind::json, "space_root", Lock::exclusive,
       [](Service&, const Call& c) { return tools::writeFile(*c.space, c.body); }},
      {"POST", "tools/write/patch", BodyKind::json, "space_root", Lock::exclusive,
       [](Service&, const Call& c) { return tools::patchFile(*c.space, c.body); }},
      // Searches and runs take no lock: they may last until their time-out and must not
      // hold up writers. Each file they see is whole, since writes replace files by rename.
      {"POST", "tools/search/files", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return tools::searchFiles(*c.space, c.body); }},
      {"POST", "tools/execute/command", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return tools::executeCommand(*c.space, c.body); }},
      {"POST", "tools/execute/code", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return tools::executeCode(*c.space, c.body); }},
      {"POST", "tools/upload/batch", BodyKind::multipart, "space_id", Lock::exclusive,
       [](Service&, const Call& c) { return tools::uploadBatch(*c.space, c.form); }},
      {"POST", "tools/delete/batch", BodyKind::json, "space_id", Lock::exclusive,
       [](Service&, const Call& c) { return tools::deleteBatch(*c.space, c.body); }},
  };
  return kRoutes;
}

void send(const Service& service, httplib::Response& res, int status, const json& result) {
  res.status = status;
  res.set_content(api::dumpResult(result), "application/json");
  if (service.askUpdate) res.set_header("X-VX-CLI-Refresh", "1");
}

// The envelope of a refused request: the tool result's `error` plus the top-level
// `code` and `detail` that a session check reads.
json refusal(const std::string& code, const std::string& message) {
  json r = api::failureResult({code, message});
  r["code"] = code;
  r["detail"] = message;
  return r;
}

// The user behind the request's credential header; a message when there is none.
std::expected<std::string, std::string> authenticate(const spaces::Registry& registry,
                                                     const httplib::Request& req) {
  const std::string gatewayKey = req.get_header_value("Nuvo-Token");
  const std::string appToken = req.get_header_value("Apptoken");
  if (gatewayKey.empty() && appToken.empty())
    return std::unexpected("no credential: send Nuvo-Token or Apptoken");
  const bool gateway = !gatewayKey.empty();
  const std::string& token = gateway ? gatewayKey : appToken;
  if (auto user = registry.userForToken(token, gateway)) return *user;
  if (!gateway && token.starts_with(config::kGatewayKeyPrefix)) {
    return std::unexpected("gateway keys are sent in the Nuvo-Token header");
  }
  if (gateway && registry.userForToken(token, false))
    return std::unexpected("app tokens are sent in the Apptoken header");
  return std::unexpected("unknown token");
}

int statusOf(const std::string& code) {
  if (code == api::kForbidden) return 403;
  if (code == api::kNotFound) return 404;
  return 400;
}

void serve(Service& service, const httplib::Request& req, httplib::Response& res, Payload payload) {
  auto user = authenticate(service.registry, req);
  if (!user) return send(service, res, 401, refusal(api::kNotAuthenticated, user.error()));

  const std::string name = req.matches[1];
  const Route* route = nullptr;
  bool otherMethod = false;
  for (const Route& r : routes()) {
    if (r.name != name) continue;
    if (r.method == req.method) route = &r;
    otherMethod = true;
  }
  if (!route && otherMethod) {
    return send(service, res, 405,
                refusal(api::kInvalidArgument, fmt::format("{} does not take {}", name, req.method)));
  }
  if (!route)
    return send(service, res, 404, refusal(api::kNotFound, fmt::format("unknown endpoint {}", name)));

  json body = json::object();
  tools::Form& form = payload.form;
  if (route->body == BodyKind::json) {
    body = json::parse(payload.text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      return send(service, res, 400,
                  refusal(api::kInvalidArgument, "the request body must be a JSON object"));
    }
  } else if (route->body == BodyKind::multipart) {
    if (!req.is_multipart_form_data()) {
      return send(service, res, 400,
                  refusal(api::kInvalidArgument, "the request body must be multipart/form-data"));
    }
  }

  std::optional<spaces::Space> space;
  if (route->spaceKey) {
    std::string spaceRoot;
    if (route->body == BodyKind::multipart) {
      spaceRoot = form.fields[route->spaceKey];
    } else if (body.contains(route->spaceKey) && body[route->spaceKey].is_string()) {
      spaceRoot = body[route->spaceKey].get<std::string>();
    }
    auto opened = service.registry.open(*user, spaceRoot);
    if (!opened) return send(service, res, statusOf(opened.error().code), api::failureResult(opened.error()));
    space = std::move(*opened);
  }

  std::shared_lock<std::shared_mutex> readers(service.files, std::defer_lock);
  std::unique_lock<std::shared_mutex> writer(service.files, std::defer_lock);
  if (route->lock == Lock::shared) readers.lock();
  if (route->lock == Lock::exclusive) writer.lock();
  const Call call{*user, body, form, space ? &*space : nullptr, req};
  send(service, res, 200, route->handle(service, call));
}

// Refuses, before its body is read, a request to an endpoint path that has no valid
// token, a body longer than the limit, or an encoding the server cannot decode. The
// connection is closed after such an answer, since the body is left unread on it.
httplib::Server::HandlerResponse screen(Service& service, const httplib::Request& req,
                                        httplib::Response& res) {
  static const std::regex kRoute(kRoutePattern);
  if (!std::regex_match(req.path, kRoute)) return httplib::Server::HandlerResponse::Unhandled;
  const auto refuse = [&](int status, const std::string& code, const std::string& message) {
    send(service, res, status, refusal(code, message));
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  };
  if (auto user = authenticate(service.registry, req); !user)
    return refuse(401, api::kNotAuthenticated, user.error());
  const std::string length = req.get_header_value("Content-Length");
  uint64_t announced = 0;
  const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), announced);
  if (!length.empty() && (ec != std::errc() || end != length.data() + length.size())) {
    return refuse(400, api::kInvalidArgument, fmt::format("Content-Length \"{}\" is not a number", length));
  }
  if (announced > service.maxBody) {
    return refuse(413, api::kInvalidArgument,
                  fmt::format("the request body is {} bytes; this server takes at most {} (--max-body)",
                              announced, service.maxBody));
  }
  const std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity" && encoding != "gzip" && encoding != "deflate" &&
      encoding != "br") {
    return refuse(
        400, api::kInvalidArgument,
        fmt::format("Content-Encoding {} is not supported: send gzip, deflate, br or none", encoding));
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// Why a body could not be read, for a request whose reading failed.
std::string unreadableBody(const httplib::Request& req) {
  const std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") {
    return fmt::format("the request body is not valid {} data", encoding);
  }
  if (req.is_multipart_form_data()) {
    return "the multipart/form-data body is malformed: check its boundary and part headers";
  }
  return "the request body ended before its announced length";
}

// Reads the body, decompressed, into `payload`, stopping once it passes `limit` bytes.
// Answers the refusal to send when the body is too long or cannot be read.
std::optional<std::pair<int, json>> readPayload(const httplib::Request& req,
                                                const httplib::ContentReader& reader, size_t limit,
                                                Payload& payload) {
  size_t taken = 0;
  bool tooLong = false;
  const auto count = [&](size_t n) {
    taken += n;
    tooLong = taken > limit;
    return !tooLong;
  };
  bool ok = false;
  if (req.is_multipart_form_data()) {
    std::string* into = nullptr;
    ok = reader(
        [&](const httplib::MultipartFormData& part) {
          if (part.name == "files") {
            payload.form.files.push_back({part.filename, {}});
            into = &payload.form.files.back().content;
          } else {
            into = &payload.form.fields[part.name];
            into->clear();
          }
          return true;
        },
        [&](const char* data, size_t n) {
          if (!count(n)) return false;
          into->append(data, n);
          return true;
        });
  } else {
    ok = reader([&](const char* data, size_t n) {
      if (!count(n)) return false;
      payload.text.append(data, n);
      return true;
    });
  }
  if (tooLong) {
    return std::pair{
        413,
        refusal(api::kInvalidArgument,
                fmt::format("the request body is over the {} bytes this server takes (--max-body)", limit))};
  }
  if (!ok) return std::pair{400, refusal(api::kInvalidArgument, unreadableBody(req))};
  return std::nullopt;
}

}  // namespace

void installRoutes(httplib::Server& server, Service& service) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_payload_max_length(service.maxBody);
  server.set_pre_routing_handler(
      [&service](const httplib::Request& req, httplib::Response& res) { return screen(service, req, res); });
  server.Get(kRoutePattern, [&service](const httplib::Request& req, httplib::Response& res) {
    serve(service, req, res, {});
  });
  server.Post(kRoutePattern, [&service](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    Payload payload;
    if (auto refused = readPayload(req, reader, service.maxBody, payload)) {
      send(service, res, refused->first, refused->second);
      res.set_header("Connection", "close");
      return;
    }
    serve(service, req, res, std::move(payload));
  });
  server.set_error_handler([&service](const httplib::Request& req, httplib::Response& res) {
    // Answers already made by a route keep their body; this covers paths no route matched.
    if (!res.body.empty()) return;
    send(service, res, res.status,
         refusal(api::kNotFound, fmt::format("no endpoint at {} {}", req.method, req.path)));
  });
  server.set_exception_handler(
      [&service](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unexpected failure";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        send(service, res, 500, api::failureResult({api::kInternal, what}));
      });
}

}  // namespace dev::http
