// The transport's outcome: any answer with a status is a Response, and a Failure says how far the
// exchange got.
#include "net/http.h"

#include <string>

#include <gtest/gtest.h>

#include "loopback_server.h"

namespace vx::net {
namespace {

// A 404 must arrive as a value and not as an error, with its body and headers intact, so callers
// have to look at the status themselves. The header is sent as X-Extra and found as x-extra, so
// lookup ignores case.
TEST(Send, AnyStatusIsAnAnswer) {
  test::LoopbackServer server;
  server.on("GET", "/x", test::Reply{404, "gone", "text/plain", {{"X-Extra", "1"}}});
  auto response = send(Request{.method = "GET", .url = server.url() + "/x"});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "gone");
  EXPECT_EQ(response->header("x-extra"), "1");
}

TEST(Send, FailuresSayHowFarTheyGot) {
  struct Case {
    const char* name;
    Request request;
    FailureKind kind;
    std::string wantPrefix;
  };
  // Build marks a request refused as malformed, while Send covers an unsupported scheme as well as
  // a refused connection. Messages write the method as "Get" or "Post", and the header name x-test
  // appears as X-Test. The last case relies on nothing listening on port 9.
  const Case cases[] = {
      {"MalformedURL",
       {.method = "GET", .url = "http://[::1"},
       FailureKind::Build,
       "Get \"http://[::1\": invalid URL"},
      {"LineBreakInAHeader",
       {.method = "POST", .url = "http://127.0.0.1:9/x", .headers = {{"x-test", "a\r\nX-Evil: 1"}}},
       FailureKind::Build,
       "Post \"http://127.0.0.1:9/x\": invalid header field value for X-Test"},
      {"OtherScheme",
       {.method = "GET", .url = "ftp://127.0.0.1:9/x"},
       FailureKind::Send,
       "Get \"ftp://127.0.0.1:9/x\": unsupported protocol scheme \"ftp\""},
      {"ConnectionRefused",
       {.method = "POST", .url = "http://127.0.0.1:9/x"},
       FailureKind::Send,
       "Post \"http://127.0.0.1:9/x\": Failed to connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = send(c.request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, c.kind);
    EXPECT_TRUE(response.error().message.starts_with(c.wantPrefix)) << response.error().message;
  }
}

// The limit holds for what a compressed answer expands to, not only for what came on the wire.
TEST(Send, RefusesABodyPastItsLimitOnceDecompressed) {
  test::LoopbackServer server;
  // The body is 1 MiB of one repeated letter plus 14 bytes of JSON around it, so it compresses to
  // a small fraction of its size.
  const std::string big = R"({"content":")" + std::string(size_t{1} << 20, 'x') + R"("})";
  server.on("GET", "/big", test::reply(200, big));
  // JSON compresses: the server gzips it when asked.
  Request request{.method = "GET", .url = server.url() + "/big", .headers = {{"Accept-Encoding", "gzip"}}};

  // The limit equals the expanded size exactly, and the answer is accepted, so the limit itself is
  // still allowed.
  request.maxBodyBytes = big.size();
  auto whole = send(request);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->header("Content-Encoding"), "gzip");
  // The compressed answer is below 64 KiB, so the refusal further down cannot be due to the bytes
  // sent over the wire.
  EXPECT_LT(std::stoul(whole->header("Content-Length")), size_t{64} << 10);
  EXPECT_EQ(whole->body, big);

  // Only the limit changes from the request that succeeded, which ties the failure to the expanded
  // size.
  request.maxBodyBytes = size_t{64} << 10;
  auto refused = send(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FailureKind::Send);
  EXPECT_EQ(refused.error().message, "Get \"" + request.url + "\": answer larger than the 64 KiB limit");
}

}  // namespace
}  // namespace vx::net
