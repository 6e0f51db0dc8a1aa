// Routing and authentication.
#include "router.h"

#include <functional>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "delete_plan.h"
#include "exec_tool.h"
#include "fields.h"
#include "patch_tool.h"
#include "read_tool.h"
#include "result.h"
#include "search_tool.h"
#include "spaces_tool.h"
#include "upload_tool.h"
#include "write_tool.h"

namespace dev::http {

using nlohmann::json;

namespace {

// Takes an API request from its URL to a JSON answer. installRoutes sends GET and POST requests
// that match this pattern to serve, which works in a fixed order: authenticate, find the route,
// read the body, open the space, take the lock, call the handler. The first step that fails
// answers the request and ends it. The table in routes() states what each endpoint needs, so serve
// can prepare it and handlers get a ready Call. Requests run on several threads and share one
// Service, whose `files` mutex keeps writers apart from locked readers.
constexpr const char* kRoutePattern = R"(/(?:gw/space/)?api/v1/(.+))";

// What a handler gets: the caller, the decoded body and, for space endpoints, the space.
struct Call {
  // The references point to locals of serve and the request, so a handler must not keep them after
  // it returns.
  const std::string& user;
  const json& body;
  const upload::Form& form;
  // Null when the route has no spaceKey; a handler that dereferences it needs a key in its row.
  const spaces::Space* space;
  const httplib::Request& request;
};

enum class BodyKind { none, json, multipart };
enum class Lock { none, shared, exclusive };

// One row of the table. The body kind, space key and lock are acted on by serve before `handle`
// runs, so a handler does none of that itself.
struct Route {
  const char* method;
  const char* name;
  BodyKind body;
  const char* spaceKey;  // the body key naming the space; nullptr for endpoints without one
  Lock lock;
  std::function<json(Service&, const Call&)> handle;
};

json deleteBatch(const Call& call) {
  Fields f(call.body);
  const std::vector<std::string> paths = f.texts("paths");
  const bool dryRun = f.flag("dry_run");
  // Tells a missing list from an empty one, which is let through.
  if (!f.has("paths")) f.fail("paths is required");
  if (f.error()) return failureResult(*f.error());
  std::vector<deletion::Entry> entries = deletion::plan(call.space->root, paths);
  // A dry run skips only this step, so its answer is built from the same plan as a real deletion.
  if (!dryRun) deletion::apply(entries);
  return deletion::answer(entries, dryRun);
}

const std::vector<Route>& routes() {
  // Built once, on first use, and constant from then on, so threads can read it without a lock and
  // serve can keep a pointer to a row.
  static const std::vector<Route> kRoutes = {
      {"GET", "cli/session", BodyKind::none, nullptr, Lock::none,
       [](Service&, const Call& c) {
         return json{{"success", true}, {"usercode", c.user}, {"user", c.user}};
       }},
      {"GET", "tools/spaces", BodyKind::none, nullptr, Lock::none,
       [](Service& s, const Call& c) {
         return listing::listSpaces(s.registry, c.user, c.request.get_param_value("relation"));
       }},
      {"POST", "tools/read/file", BodyKind::json, "space_root", Lock::shared,
       [](Service&, const Call& c) { return read::readFile(*c.space, c.body); }},
      {"POST", "tools/read/file/raw", BodyKind::json, "space_root", Lock::shared,
       [](Service&, const Call& c) { return read::readRaw(*c.space, c.body); }},
      {"POST", "tools/write/file", BodyKind::json, "space_root", Lock::exclusive,
       [](Service&, const Call& c) { return write::writeFile(*c.space, c.body); }},
      {"POST", "tools/write/patch", BodyKind::json, "space_root", Lock::exclusive,
       [](Service&, const Call& c) { return patch::patchFile(*c.space, c.body); }},
      // Searches and runs take no lock: they may last until their time-out and must not
      // hold up writers. Each file they see is whole, since writes replace files by rename.
      {"POST", "tools/search/files", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return search::searchFiles(*c.space, c.body); }},
      {"POST", "tools/execute/command", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return exec::executeCommand(*c.space, c.body); }},
      {"POST", "tools/execute/code", BodyKind::json, "space_root", Lock::none,
       [](Service&, const Call& c) { return exec::executeCode(*c.space, c.body); }},
      {"POST", "tools/upload/batch", BodyKind::multipart, "space_id", Lock::exclusive,
       [](Service&, const Call& c) { return upload::uploadBatch(*c.space, c.form); }},
      {"POST", "tools/delete/batch", BodyKind::json, "space_id", Lock::exclusive,
       [](Service&, const Call& c) { return deleteBatch(c); }},
  };
  return kRoutes;
}

void send(const Service& service, httplib::Response& res, int status, const json& result) {
  res.status = status;
  res.set_content(dumpResult(result), "application/json");
  // Answers are sent through this function, refusals included, so the header goes out with all of
  // them while the flag is set.
  if (service.askUpdate) res.set_header("X-VX-CLI-Refresh", "1");
}

// The envelope of a refused request: the tool result's `error` plus the top-level
// `code` and `detail` that a session check reads.
json refusal(const std::string& code, const std::string& message) {
  json r = failureResult({code, message});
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
  // When both headers are sent, Nuvo-Token decides and the app token is not tried.
  const bool gateway = !gatewayKey.empty();
  const std::string& token = gateway ? gatewayKey : appToken;
  if (auto user = registry.userForToken(token, gateway)) return *user;
  // The token is refused either way; this and the next test only give a clearer message when it
  // came in the wrong header.
  if (!gateway && token.starts_with(config::kGatewayKeyPrefix)) {
    return std::unexpected("gateway keys are sent in the Nuvo-Token header");
  }
  if (gateway && registry.userForToken(token, false))
    return std::unexpected("app tokens are sent in the Apptoken header");
  return std::unexpected("unknown token");
}

// Used when a space can't be opened. Codes other than these two become 400.
int statusOf(const std::string& code) {
  if (code == kForbidden) return 403;
  if (code == kNotFound) return 404;
  return 400;
}

upload::Form formOf(const httplib::Request& req) {
  upload::Form form;
  // Parts named "files" gather in a list, so several files can be sent under that one name. Any
  // other name is a plain field, and a repeated one keeps its last value.
  for (const auto& [name, part] : req.files) {
    if (name == "files") {
      form.files.push_back({part.filename, part.content});
    } else {
      form.fields[name] = part.content;
    }
  }
  return form;
}

void serve(Service& service, const httplib::Request& req, httplib::Response& res) {
  // Comes before the route lookup, so a caller without a valid token gets 401 even for an unknown
  // endpoint.
  auto user = authenticate(service.registry, req);
  if (!user) return send(service, res, 401, refusal(kNotAuthenticated, user.error()));

  // The part after "api/v1/": both "/api/v1/tools/spaces" and "/gw/space/api/v1/tools/spaces" give
  // "tools/spaces".
  const std::string name = req.matches[1];
  const Route* route = nullptr;
  bool otherMethod = false;
  for (const Route& r : routes()) {
    if (r.name != name) continue;
    if (r.method == req.method) route = &r;
    // Set for a full match too, so it means "wrong method" only while `route` is null.
    otherMethod = true;
  }
  if (!route && otherMethod) {
    return send(service, res, 405,
                refusal(kInvalidArgument, fmt::format("{} does not take {}", name, req.method)));
  }
  if (!route) return send(service, res, 404, refusal(kNotFound, fmt::format("unknown endpoint {}", name)));

  json body = json::object();
  upload::Form form;
  if (route->body == BodyKind::json) {
    // With `false`, bad JSON gives a discarded value instead of an exception. An empty body ends
    // up there as well.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      return send(service, res, 400, refusal(kInvalidArgument, "the request body must be a JSON object"));
    }
  } else if (route->body == BodyKind::multipart) {
    if (!req.is_multipart_form_data()) {
      return send(service, res, 400,
                  refusal(kInvalidArgument, "the request body must be multipart/form-data"));
    }
    form = formOf(req);
  }

  std::optional<spaces::Space> space;
  if (route->spaceKey) {
    // Stays empty when the key is missing or not a string; registry.open then decides what to
    // answer.
    std::string spaceRoot;
    if (route->body == BodyKind::multipart) {
      spaceRoot = form.fields[route->spaceKey];
    } else if (body.contains(route->spaceKey) && body[route->spaceKey].is_string()) {
      spaceRoot = body[route->spaceKey].get<std::string>();
    }
    auto opened = service.registry.open(*user, spaceRoot);
    // Unlike the refusals above, this answer has no top-level `code` and `detail`.
    if (!opened) return send(service, res, statusOf(opened.error().code), failureResult(opened.error()));
    space = std::move(*opened);
  }

  // Both start unlocked and at most one is taken. They are released on return or when a handler
  // throws. The mutex belongs to the service, so a writer in one space also holds up locked
  // requests in others.
  std::shared_lock<std::shared_mutex> readers(service.files, std::defer_lock);
  std::unique_lock<std::shared_mutex> writer(service.files, std::defer_lock);
  if (route->lock == Lock::shared) readers.lock();
  if (route->lock == Lock::exclusive) writer.lock();
  const Call call{*user, body, form, space ? &*space : nullptr, req};
  // The status is 200 even when a tool fails; the caller must look at `success`.
  send(service, res, 200, route->handle(service, call));
}

}  // namespace

void installRoutes(httplib::Server& server, Service& service) {
  // Holds `service` by reference, so it must outlive the server.
  auto handler = [&service](const httplib::Request& req, httplib::Response& res) {
    serve(service, req, res);
  };
  // Both methods share the handler, so that a known endpoint called with the wrong one gets 405
  // from serve.
  server.Get(kRoutePattern, handler);
  server.Post(kRoutePattern, handler);
  // The library also calls this for error statuses that serve has set, hence the test of the body.
  server.set_error_handler([&service](const httplib::Request& req, httplib::Response& res) {
    // Answers already made by a route keep their body; this covers paths no route matched.
    if (!res.body.empty()) return;
    send(service, res, res.status,
         refusal(kNotFound, fmt::format("no endpoint at {} {}", req.method, req.path)));
  });
  server.set_exception_handler(
      [&service](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        // Stays as it is when what was thrown is not a std::exception.
        std::string what = "unexpected failure";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        send(service, res, 500, failureResult({kInternal, what}));
      });
}

}  // namespace dev::http
