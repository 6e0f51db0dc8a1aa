// The service client in-process against a loopback server: what an answer becomes, and when it
// asks for the updater.
#include "client/client.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "loopback_server.h"

namespace vx::client {
namespace {

using test::LoopbackServer;
using test::Reply;

// One client against one server, counting the refresh requests it makes.
struct ClientHarness {
  // Everything the client uses is owned here, so a case can look at the server, the output and the
  // refresh count after the call has returned.
  LoopbackServer server;
  // Declared before io, which is built from these three: members are initialised in declaration
  // order.
  StringWriter out, err;
  std::istringstream in;
  Streams io{out, err, in};
  int refreshes = 0;

  // The callback captures this, so the harness must stay where it is for as long as the client
  // lives. The json flag selects passing the body through instead of decoding it.
  Client make(bool json) {
    return Client(ClientConfig{server.url(), "", "app-token", "ua", json}, io, [this] { ++refreshes; });
  }
};

TEST(Client, AnswerKindsAndRefreshRequests) {
  const std::string kOk = R"({"success":true})";
  struct Case {
    const char* name;
    bool json;
    Reply reply;
    Answer::Kind kind;
    int refreshes;
  };
  // A refresh is counted once for a header value of exactly "1" and once more for status 426, so
  // both together give 2. With json set, the status adds nothing and only the header counts.
  const Case cases[] = {
      {"Decoded", false, {200, kOk}, Answer::Kind::Decoded, 0},
      {"DecodedWhateverTheStatus", false, {500, kOk}, Answer::Kind::Decoded, 0},
      {"NullBody", false, {200, "null"}, Answer::Kind::Null, 0},
      {"PassedThrough", true, {500, "<html>", "text/html"}, Answer::Kind::PassedThrough, 0},
      {"RefreshHeader",
       false,
       {200, kOk, "application/json", {{"X-VX-CLI-Refresh", "1"}}},
       Answer::Kind::Decoded,
       1},
      {"RefreshHeaderInAnyCase",
       false,
       {200, kOk, "application/json", {{"x-vx-cli-refresh", "1"}}},
       Answer::Kind::Decoded,
       1},
      {"OtherRefreshValue",
       false,
       {200, kOk, "application/json", {{"X-VX-CLI-Refresh", "true"}}},
       Answer::Kind::Decoded,
       0},
      {"Status426", false, {426, kOk}, Answer::Kind::Decoded, 1},
      {"HeaderAnd426AreIndependent",
       false,
       {426, kOk, "application/json", {{"X-VX-CLI-Refresh", "1"}}},
       Answer::Kind::Decoded,
       2},
      {"PassThroughIgnores426", true, {426, kOk}, Answer::Kind::PassedThrough, 0},
      {"PassThroughKeepsTheHeader",
       true,
       {426, kOk, "application/json", {{"X-VX-CLI-Refresh", "1"}}},
       Answer::Kind::PassedThrough,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case starts the counter and both outputs from nothing.
    ClientHarness h;
    h.server.on("POST", "/x", c.reply);
    auto answer = h.make(c.json).Post("/x", {{"k", 1}});
    // The assertion ends the test on failure, before answer is dereferenced below.
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->kind, c.kind);
    EXPECT_EQ(answer->hasResult(), c.kind == Answer::Kind::Decoded);
    // A default-constructed json is null, so the Null and PassedThrough kinds must leave no result
    // behind.
    EXPECT_EQ(answer->result,
              c.kind == Answer::Kind::Decoded ? nlohmann::json::parse(c.reply.body) : nlohmann::json());
    // Passing through writes the body byte for byte, even HTML sent with status 500; a decoded
    // answer prints nothing itself.
    EXPECT_EQ(h.out.text(), c.json ? c.reply.body : "");
    EXPECT_EQ(h.err.text(), "");
    EXPECT_EQ(h.refreshes, c.refreshes);
  }
}

TEST(Client, FailuresToEncodeOrDecode) {
  struct Case {
    const char* name;
    nlohmann::json payload;
    Reply reply;
    std::string wantPrefix;
    int refreshes;
    // Tells the two stages apart: 0 when the payload could not be encoded and nothing was sent, 1
    // when the answer was what failed.
    size_t requests;
  };
  // nlohmann::json would write a non-finite number as null, so the client has to refuse it
  // explicitly or the service would receive a different value.
  const Case cases[] = {
      {"NotANumber",
       {{"k", std::nan("")}},
       {200, "{}"},
       "marshal error: json: unsupported value: non-finite number",
       0,
       0},
      {"InvalidUTF8", {{"k", "\xff"}}, {200, "{}"}, "marshal error: ", 0, 0},
      {"EmptyBody", {}, {200, ""}, "decode response: ", 0, 1},
      {"NotAnObject",
       {},
       {200, "[1]"},
       "decode response: json: cannot unmarshal array into a tool result",
       0,
       1},
      // The status counts only for an answer that could be read; the header counts always.
      {"Unreadable426",
       {},
       {426, "<html>", "text/html", {{"X-VX-CLI-Refresh", "1"}}},
       "decode response: ",
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness h;
    h.server.on("POST", "/x", c.reply);
    auto answer = h.make(false).Post("/x", c.payload);
    ASSERT_FALSE(answer);
    // Only the beginning is compared, which leaves the rest of the message free to change.
    EXPECT_TRUE(answer.error().message.starts_with(c.wantPrefix)) << answer.error().message;
    EXPECT_EQ(h.refreshes, c.refreshes);
    EXPECT_EQ(h.server.requests().size(), c.requests);
  }
}

// The client must not give up on a run the service is still allowed to finish.
TEST(RequestTimeout, CoversTheRemoteTimeoutAndAMargin) {
  using std::chrono::seconds;
  struct Case {
    int64_t remote;
    seconds want;
  };
  // The wait is the remote timeout plus 30 seconds, but at least 300: 270 + 30 just reaches the
  // floor, 271 + 30 = 301 is the first value above it, and a negative timeout gets the floor too.
  // Adding 30 to the largest int64_t would overflow, so the cap has to apply before the sum.
  const Case cases[] = {
      {0, seconds(300)},
      {30, seconds(300)},
      {270, seconds(300)},
      {271, seconds(301)},
      {3600, seconds(3630)},
      {-5, seconds(300)},
      // Beyond anything a service allows: capped, so the deadline cannot overflow.
      {std::numeric_limits<int64_t>::max(), std::chrono::days(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    EXPECT_EQ(requestTimeoutFor(seconds(c.remote)), c.want);
  }
}

}  // namespace
}  // namespace vx::client
