// Memory: an answer past the body limit is the client's network error, and running out of memory
// under an address-space limit ends with one line and status 1, never an abort.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "run_vx.h"

namespace vx::test {
namespace {

// A service whose answer is written by `handler`, so a test never has to hold a large body itself.
class StreamingServer {
 public:
  explicit StreamingServer(httplib::Server::Handler handler) {
    server_.Post(".*", std::move(handler));
    url_ = "http://127.0.0.1:" + std::to_string(server_.bind_to_any_port("127.0.0.1"));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the accept loop runs.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StreamingServer() {
    server_.stop();
    thread_.join();
  }
  const std::string& url() const { return url_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::string url_;
};

// `vx read raw big.txt` against `base`, run by `options.binary` (the built vx by default) with
// `prefix` before the arguments.
RunResult readRaw(const std::string& base, const std::vector<std::string>& prefix = {},
                  RunOptions options = {}) {
  TempDir home;
  writeCredentials(home.path(), "app-token-1");
  options.env = {{"VX_TASK_ID", "t1"}, {"VX_SPACE_ROOT", "team"}, {"VX_BASE_URL", base}};
  std::vector<std::string> args = prefix;
  args.insert(args.end(), {"read", "raw", "big.txt"});
  return runProgram(home.path(), args, options);
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The limit is known before any of the body comes: a server announcing 2 GiB need send nothing.
TEST(MemoryE2E, AnswerPastTheLimitIsANetworkError) {
  StreamingServer server([](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size_t{2} << 30, "application/json",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
  });
  RunResult r = readRaw(server.url());
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error [NETWORK]: Post \"" + server.url() +
                       "/api/v1/tools/read/file/raw\": answer larger than the 1 GiB limit\n");
}

// Answers well under the body limit that a 128 MiB address space cannot take: one long text (the
// body itself cannot be held), and ten million small values (the decoder's allocations fail).
TEST(MemoryE2E, OutOfMemoryIsOneLineAndStatus1) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and reports failed allocations "
                  "itself";
#endif
  if (vx::test::kUnderEmulator) {
    GTEST_SKIP() << "the emulator maps the emulated address space itself, so a limit on it does not fall "
                    "on vx's allocations";
  }
  struct Case {
    const char* name;
    std::string head, piece;  // the body: `head`, `pieces` times `piece`, then `tail`
    size_t pieces;
    std::string tail;
  };
  const Case cases[] = {
      // Content before success is held until the answer ends (after success it would go out as it came).
      {"LongText", R"({"content":")", std::string(size_t{1} << 20, 'x'), 512, R"(","success":true})"},
      {"ManyValues", R"({"success":true,"values":[)", repeat("1,", size_t{1} << 19), 20, "1]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamingServer server([&c](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [&c](size_t offset, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(c.head.data(), c.head.size());
                                         if (offset < c.head.size() + c.pieces * c.piece.size())
                                           return sink.write(c.piece.data(), c.piece.size());
                                         sink.write(c.tail.data(), c.tail.size());
                                         sink.done();
                                         return true;
                                       });
    });
    RunOptions options;
    options.binary = "/bin/sh";
    RunResult r = readRaw(server.url(), {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"", VX_BINARY}, options);
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vx: out of memory\n");
  }
}

}  // namespace
}  // namespace vx::test
