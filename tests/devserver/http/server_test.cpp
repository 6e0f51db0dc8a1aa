// Smoke tests of the real HTTP server, in process on a free loopback port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <chrono>

#include <thread>
#include <vector>

#include "http/router.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;
using vx::test::TempDir;
using namespace std::chrono_literals;

// Sends requests over a socket to a server that runs on its own thread and checks the status, the
// JSON answer and often the files left on disk. LoopbackDevServer ties this configuration to a
// temporary data folder, so tests share no server and no files. Ordinary requests go through an
// httplib client, while RawConnection sends unfinished ones. The port is bound and the accept loop
// running before the constructor returns, so a test may connect at once.
const char* kServerConfig = R"({
  "users": [
    {"name": "alice", "app_tokens": ["alice-token"], "gateway_keys": ["nv-alice"]},
    {"name": "bob", "app_tokens": ["bob-token"]}
  ],
  "spaces": [
    {"name": "team", "owner": "alice", "members": [{"user": "bob", "role": "member"}]},
    {"name": "private", "owner": "alice"}
  ]
})";

// The server on a free port of 127.0.0.1, stopped and joined at the end of the test.
class LoopbackDevServer {
 public:
  // The parsed configuration is dereferenced unchecked, so kServerConfig has to stay valid.
  explicit LoopbackDevServer(bool askUpdate = false, size_t maxBody = dev::config::kDefaultMaxBody)
      : service_(*dev::config::parseConfig(json::parse(kServerConfig)), data.path(), askUpdate) {
    // The limit is set before the listening thread exists, so no request can be served under
    // another one.
    service_.maxBody = maxBody;
    dev::http::installRoutes(server_, service_);
    // Binding here rather than on the thread makes the port known before any client asks for it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The thread holds this object's address and stays in listen_after_bind until stop() is
    // called.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the accept loop runs; wait for it so teardown cannot hang.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The order matters: join() alone would wait forever for a loop nobody ended, and destroying a
  // thread that was not joined ends the process.
  ~LoopbackDevServer() {
    server_.stop();
    thread_.join();
  }

  // Gives a new client with its own settings at each call; it connects when the first request is
  // made.
  httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }
  int port() const { return port_; }

  // Declared before service_ because members are built in declaration order and the constructor
  // hands data.path() to the service. The folder also outlives the service and the server.
  TempDir data;

 private:
  // Comes before server_, so the server and its handlers are destroyed first.
  dev::http::Service service_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The header for an app token, as used with the /api/v1 paths; requests under /gw/space carry a
// gateway key in another header.
httplib::Headers app(const std::string& token) { return {{"Apptoken", token}}; }

// Sends JSON and parses whatever comes back, whatever its status. With no answer it records a
// failure and returns null; indexing that null yields more nulls, so the caller's comparisons fail
// instead of crashing.
json post(httplib::Client& c, const std::string& path, const json& body, const httplib::Headers& headers) {
  auto res = c.Post(path.c_str(), headers, body.dump(), "application/json");
  // ASSERT_TRUE cannot be used here, as it returns without a value and this function has one to
  // return.
  EXPECT_TRUE(res) << "no answer from " << path;
  return res ? json::parse(res->body) : json();
}

TEST(DevServer, SessionCheckAcceptsKnownTokensOnly) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  struct Case {
    const char* name;
    const char* path;
    httplib::Headers headers;
    int status;
  };
  // Tokens and gateway keys are not interchangeable: "nv-alice" opens the gateway path but gives
  // 401 when sent as Apptoken.
  const Case cases[] = {
      {"AppToken", "/api/v1/cli/session", {{"Apptoken", "alice-token"}}, 200},
      {"HeaderCaseIgnored", "/api/v1/cli/session", {{"APPTOKEN", "alice-token"}}, 200},
      {"GatewayKey", "/gw/space/api/v1/cli/session", {{"nuvo-token", "nv-alice"}}, 200},
      {"Unknown", "/api/v1/cli/session", {{"Apptoken", "guess"}}, 401},
      {"GatewayKeyInAppHeader", "/api/v1/cli/session", {{"Apptoken", "nv-alice"}}, 401},
      {"NoHeader", "/api/v1/cli/session", {}, 401},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto res = c.Get(tc.path, tc.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, tc.status);
    json body = json::parse(res->body);
    if (tc.status == 200) {
      // Comparing the whole object also catches a field too many.
      EXPECT_EQ(body, (json{{"success", true}, {"usercode", "alice"}, {"user", "alice"}}));
    } else {
      EXPECT_EQ(body["success"], false);
      EXPECT_EQ(body["error"]["code"], "NOT_AUTHENTICATED");
      // The code stands both inside "error" and at the top level, and both places are checked.
      EXPECT_EQ(body["code"], "NOT_AUTHENTICATED");
      EXPECT_TRUE(body["detail"].is_string());
    }
  }
}

TEST(DevServer, WritesAtOnePrefixAndReadsAtTheOther) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  // Bob writes with an app token and names the space "/spaces/team"; alice then reads with a
  // gateway key and calls it "team". Both spellings must lead to the same folder.
  json wrote = post(c, "/api/v1/tools/write/file",
                    {{"space_root", "/spaces/team"},
                     {"task_id", "t1"},
                     {"filepath", "n.md"},
                     {"content", "a\nb\n"},
                     {"append", false}},
                    app("bob-token"));
  ASSERT_EQ(wrote["success"], true) << wrote.dump();
  json read =
      post(c, "/gw/space/api/v1/tools/read/file",
           {{"space_root", "team"}, {"task_id", "t1"}, {"filepath", "n.md"}, {"offset", 1}, {"limit", 500}},
           {{"Nuvo-Token", "nv-alice"}});
  EXPECT_EQ(read["content"], "a\nb\n");
  // The time reported by the write must be the one a later read reports.
  EXPECT_EQ(read["mtime"], wrote["mtime"]);
  // Looks past the API: the space is a folder of its own name under the data folder.
  EXPECT_EQ(server.data.read("team/n.md"), "a\nb\n");
}

TEST(DevServer, RefusesRequestsItCannotServe) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::string body;
    const char* token;
    int status;
    const char* code;
  };
  // Bob's token is valid throughout, so each refusal comes from the request itself. A space he may
  // not enter gives 403 and one that does not exist 404. Even a path outside the API gets the JSON
  // error form.
  const Case cases[] = {
      {"OtherUsersSpace", "POST", "/api/v1/tools/read/file", R"({"space_root": "private", "filepath": "x"})",
       "bob-token", 403, "FORBIDDEN"},
      {"UnknownSpace", "POST", "/api/v1/tools/read/file", R"({"space_root": "nope", "filepath": "x"})",
       "bob-token", 404, "NOT_FOUND"},
      {"NoSpace", "POST", "/api/v1/tools/read/file", R"({"filepath": "x"})", "bob-token", 400,
       "INVALID_ARGUMENT"},
      {"NotJson", "POST", "/api/v1/tools/read/file", "{", "bob-token", 400, "INVALID_ARGUMENT"},
      {"UnknownEndpoint", "POST", "/api/v1/tools/frob", "{}", "bob-token", 404, "NOT_FOUND"},
      {"WrongMethod", "GET", "/api/v1/tools/read/file", "", "bob-token", 405, "INVALID_ARGUMENT"},
      {"OutsideTheApi", "GET", "/index.html", "", "bob-token", 404, "NOT_FOUND"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // GET has no body here, so the body column counts for POST rows alone.
    auto res = std::string(tc.method) == "GET" ? c.Get(tc.path, app(tc.token))
                                               : c.Post(tc.path, app(tc.token), tc.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, tc.status);
    json body = json::parse(res->body);
    EXPECT_EQ(body["success"], false);
    EXPECT_EQ(body["error"]["code"], tc.code);
  }
}

TEST(DevServer, ListsSpacesWithTheCallersRelation) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  auto all = c.Get("/api/v1/tools/spaces", app("bob-token"));
  ASSERT_TRUE(all);
  // The personal space "nuvo-bob" is listed although kServerConfig does not name it. Alice's
  // "private" space is absent, since bob is no member of it.
  EXPECT_EQ(json::parse(all->body),
            (json{{"success", true},
                  {"columns", {"NAME", "OWNER", "RELATION", "ROLE"}},
                  {"rows", {{"nuvo-bob", "bob", "personal", "owner"}, {"team", "alice", "member", "member"}}},
                  {"total", 2}}));
  auto members = c.Get("/api/v1/tools/spaces?relation=member", app("bob-token"));
  // The filter drops the personal space, whose relation is "personal", and keeps the membership.
  EXPECT_EQ(json::parse(members->body)["rows"], (json{{"team", "alice", "member", "member"}}));
  // An unknown relation is an error, not a filter that matches nothing.
  auto bad = c.Get("/api/v1/tools/spaces?relation=boss", app("bob-token"));
  EXPECT_EQ(json::parse(bad->body)["error"]["code"], "INVALID_ARGUMENT");
}

TEST(DevServer, UploadsFilesInOrderAndRefusesExistingOnesWithoutOverwrite) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  // Sends the same three files each time. The entries of relative_paths belong to the "files"
  // parts by position, so the two lists must keep the same order and length.
  auto upload = [&](const std::string& overwrite) {
    httplib::MultipartFormDataItems items = {
        {"space_id", "team", "", ""},
        {"relative_paths", R"(["docs/a.txt","b.txt","../escape.txt"])", "", ""},
        {"files", "AAA", "a.txt", "application/octet-stream"},
        {"files", "BB", "b.txt", "application/octet-stream"},
        {"files", "E", "escape.txt", "application/octet-stream"},
    };
    // With an empty argument the field is left out altogether, which tests the default and not an
    // empty value.
    if (!overwrite.empty()) items.push_back({"overwrite", overwrite, "", ""});
    auto res = c.Post("/api/v1/tools/upload/batch", app("alice-token"), items);
    EXPECT_TRUE(res);
    return res ? json::parse(res->body) : json();
  };

  json first = upload("");
  // The total counts all three files, including the refused one.
  EXPECT_EQ(first["total"], 3);
  EXPECT_EQ(first["results"][0]["status_code"], 201);
  EXPECT_EQ(first["results"][0]["file"]["file_size"], 3);
  EXPECT_EQ(first["results"][1]["relative_path"], "b.txt");
  // A path that leaves the space fails alone with 400; the two files before it are still stored.
  EXPECT_EQ(first["results"][2]["success"], false);
  EXPECT_EQ(first["results"][2]["status_code"], 400);
  EXPECT_EQ(server.data.read("team/docs/a.txt"), "AAA");
  EXPECT_EQ(server.data.read("team/b.txt"), "BB");

  json again = upload("");
  EXPECT_EQ(again["results"][0]["success"], false);
  EXPECT_EQ(again["results"][0]["status_code"], 409);
  // Only the two files already there are conflicts. The escaping path fails again but is not
  // counted among them.
  EXPECT_EQ(again["conflicts"], 2);

  // The value is text because form fields carry no booleans.
  json overwritten = upload("true");
  EXPECT_EQ(overwritten["results"][1]["success"], true);
  EXPECT_EQ(overwritten["results"][1]["overwritten"], true);
}

TEST(DevServer, DeletesInABatchOrOnlyPlansIt) {
  LoopbackDevServer server;
  httplib::Client c = server.client();
  // Three files in one folder, which the writes have to create first.
  for (const char* f : {"d/1", "d/2", "d/3"}) {
    post(c, "/api/v1/tools/write/file", {{"space_root", "team"}, {"filepath", f}, {"content", "x"}},
         app("alice-token"));
  }
  json body = {{"space_id", "team"}, {"paths", {"d", "d/1", "gone"}}, {"dry_run", true}};
  json planned = post(c, "/api/v1/tools/delete/batch", body, app("alice-token"));
  // The folder counts as well: d plus its three files makes 4.
  EXPECT_EQ(planned["results"][0]["deleted_count"], 4);
  // Deleting "d" already covers "d/1", so the second entry is reported as part of the first and
  // not as a deletion of its own.
  EXPECT_EQ(planned["results"][1]["status"], "included_in_parent");
  // A missing path fails by itself and does not stop the rest of the batch.
  EXPECT_EQ(planned["results"][2]["success"], false);
  // The dry run gave the full plan, yet the file must still be on disk.
  EXPECT_TRUE(std::filesystem::exists(server.data.path() / "team/d/1"));

  // Only this flag changes, so the real run works on exactly the request that was planned.
  body["dry_run"] = false;
  json deleted = post(c, "/api/v1/tools/delete/batch", body, app("alice-token"));
  EXPECT_EQ(deleted["results"][0]["status"], "deleted");
  EXPECT_FALSE(std::filesystem::exists(server.data.path() / "team/d"));
}

TEST(DevServer, AskUpdateMarksEveryAnswer) {
  LoopbackDevServer server(/*askUpdate=*/true);
  httplib::Client c = server.client();
  // A known endpoint, an unknown one and a path outside the API, with a good and a bad token each,
  // so refusals must carry the header too.
  for (const char* path : {"/api/v1/cli/session", "/api/v1/tools/nope", "/elsewhere"}) {
    SCOPED_TRACE(path);
    for (const char* token : {"alice-token", "wrong"}) {
      auto res = c.Get(path, app(token));
      ASSERT_TRUE(res);
      EXPECT_EQ(res->get_header_value("X-VX-CLI-Refresh"), "1");
    }
  }
  // Without the flag the header must be missing altogether, not merely have another value.
  LoopbackDevServer quiet;
  auto res = quiet.client().Get("/api/v1/cli/session", app("alice-token"));
  EXPECT_FALSE(res->has_header("X-VX-CLI-Refresh"));
}

// A raw connection, for requests no well-behaved client would send.
class RawConnection {
 public:
  // Connects to the loopback address at once. Port and address go into the structure in network
  // byte order, hence htons and htonl.
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~RawConnection() { ::close(fd_); }

  // Expects a single write to take all the bytes, which suits the short requests sent here.
  void send(const std::string& bytes) {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // What the server answers within `wait`, up to the end of the status line's message.
  std::string answer(std::chrono::milliseconds wait) {
    // Splits the wait into whole seconds and the remaining microseconds: 1500 ms would give 1 and
    // 500000. The limit applies to each read.
    timeval tv{static_cast<time_t>(wait.count() / 1000),
               static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got;
    char buffer[4096];
    ssize_t n;
    // Stops at the first closing brace, since waiting for the connection to close could take
    // longer. A closed connection or a timed-out read ends the loop too, leaving what had arrived
    // by then.
    while (got.find("}") == std::string::npos && (n = ::read(fd_, buffer, sizeof buffer)) > 0)
      got.append(buffer, n);
    return got;
  }

 private:
  int fd_;
};

// The server must answer from the headers alone: neither of these bodies is ever sent.
TEST(DevServer, RefusesFromTheHeadersBeforeReadingTheBody) {
  // The limit is 1 << 20, or 1048576 bytes, far below the 100000000 that the requests announce.
  LoopbackDevServer server(false, 1 << 20);
  struct Case {
    const char* name;
    const char* token;
    const char* status;
    const char* code;
  };
  // Both requests are over the limit, so the 401 for the first also shows that the token is
  // checked before the size.
  const Case cases[] = {
      {"UnknownToken", "guess", "HTTP/1.1 401", "NOT_AUTHENTICATED"},
      {"OverTheLimit", "alice-token", "HTTP/1.1 413", "INVALID_ARGUMENT"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    RawConnection raw(server.port());
    raw.send(
        fmt::format("POST /api/v1/tools/read/file HTTP/1.1\r\nHost: x\r\nApptoken: {}\r\n"
                    "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n",
                    tc.token));
    // A server that waited for the body would send nothing in this time, and the empty answer
    // would fail the checks below.
    const std::string answer = raw.answer(2s);
    EXPECT_TRUE(answer.starts_with(tc.status)) << answer;
    EXPECT_NE(answer.find(tc.code), std::string::npos) << answer;
  }
}

// A small gzip body that inflates past the limit is cut off, not inflated in full.
TEST(DevServer, LimitsTheInflatedBody) {
  // Again 1048576 bytes, against a content of 8388608 once inflated.
  LoopbackDevServer server(false, 1 << 20);
  httplib::Client c = server.client();
  // Makes the client compress the body. A run of one letter shrinks to a small fraction of the
  // limit, so the compressed size alone would not be refused.
  c.set_compress(true);
  const json body = {{"space_root", "team"}, {"filepath", "a.txt"}, {"content", std::string(8 << 20, 'a')}};
  auto res = c.Post("/api/v1/tools/write/file", app("alice-token"), body.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_EQ(json::parse(res->body)["error"]["code"], "INVALID_ARGUMENT");
  // The refusal must come before the write, not after a cut-off file was stored.
  EXPECT_FALSE(std::filesystem::exists(server.data.path() / "team" / "a.txt"));
}

TEST(DevServer, MalformedBodiesAreInvalidArguments) {
  LoopbackDevServer server;
  struct Case {
    const char* name;
    const char* path;
    httplib::Headers headers;
    std::string body;
    const char* contentType;
    const char* message;
  };
  // The first two rows fail while decoding the body and the third while splitting it: its closing
  // boundary "--XB--" is missing.
  const Case cases[] = {
      {"BadGzip",
       "/api/v1/tools/read/file",
       {{"Apptoken", "alice-token"}, {"Content-Encoding", "gzip"}},
       "not gzip at all",
       "application/json",
       "not valid gzip"},
      {"UnknownEncoding",
       "/api/v1/tools/read/file",
       {{"Apptoken", "alice-token"}, {"Content-Encoding", "zstd"}},
       "{}",
       "application/json",
       "Content-Encoding zstd"},
      {"MultipartWithoutEnd",
       "/api/v1/tools/upload/batch",
       {{"Apptoken", "alice-token"}},
       "--XB\r\nContent-Disposition: form-data; name=\"space_id\"\r\n\r\nteam\r\n",
       "multipart/form-data; boundary=XB",
       "multipart/form-data body is malformed"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new client for each row keeps the connection of one malformed request out of the next.
    httplib::Client c = server.client();
    auto res = c.Post(tc.path, tc.headers, tc.body, tc.contentType);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    const json answer = json::parse(res->body);
    EXPECT_EQ(answer["error"]["code"], "INVALID_ARGUMENT") << res->body;
    // Looks for a part of the message only, so its other wording may change. For the unknown
    // encoding that part includes the name the client sent.
    EXPECT_NE(answer["error"]["message"].get<std::string>().find(tc.message), std::string::npos) << res->body;
  }
}

// Clients that send a request line and then stall must not hold every worker.
TEST(DevServer, StalledClientsDoNotBlockOthers) {
  LoopbackDevServer server;
  // Held by pointer: a growing vector of the objects themselves would copy them, and destroying
  // the old ones would close descriptors still in use.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 16; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(server.port()));
    // The blank line that ends the headers is left out, so these requests stay incomplete.
    stalled.back()->send("GET /api/v1/cli/session HTTP/1.1\r\nHost: x\r\n");
  }
  // Gives the server time to take up the stalled connections before the ordinary request arrives.
  std::this_thread::sleep_for(200ms);
  httplib::Client c = server.client();
  // The short timeouts turn a blocked server into a failed test instead of a long wait.
  c.set_read_timeout(2, 0);
  c.set_connection_timeout(2, 0);
  auto res = c.Get("/api/v1/cli/session", app("alice-token"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
