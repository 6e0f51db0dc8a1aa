// The session check's messages, and the probe's transport-level failures and token handling.
#include "config/session_check.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "loopback_server.h"

namespace vx::config {
namespace {

using test::LoopbackServer;
using test::Reply;
using test::reply;

// The cases pin three rules: leading whitespace is skipped, letter case is ignored, and only the
// start of the text counts. "<!doctype" passes without its closing bracket, while "<!docty" is too
// short to match and "text <html>" has the tag too late.
TEST(LooksLikeHTML, DoctypeOrHtmlTagInAnyCase) {
  struct Case {
    const char* s;
    bool want;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html></html>", true},
      {" \n\t<!doctype html>", true},
      {"<HtMl lang=en>", true},
      {"<!doctype", true},
      {"<html", true},
      {"<!docty", false},
      {"<htm", false},
      {"<head></head>", false},
      {"text <html>", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(looksLikeHTML(c.s), c.want);
  }
}

TEST(ParseLoginError, PicksMessage) {
  // These two strings sit on either side of the length limit. A message of 300 characters is
  // passed through, and one of 301 is replaced by the bare status, as in "HTTP 403".
  const std::string exactly300(300, 'x');
  const std::string over300(301, 'x');
  struct Case {
    const char* name;
    int status;
    std::string raw;
    std::string want;
  };
  // The order of choice runs: an HTML page gives a gateway text, then detail beats message,
  // message beats error.message, and the trimmed body comes last. A code is put in front of
  // whatever was chosen, so code "E1" with no message gives "E1: " and the whole body. The status
  // is shown only for an HTML page or when no usable text remains.
  const Case cases[] = {
      {"HtmlPage", 502, "\n <!DocType html><p>bad gateway</p>",
       "HTTP 502 from gateway (upstream unavailable or not deployed)"},
      {"CodeAndDetailBeatMessage", 401, R"({"code":"E_AUTH","detail":"expired","message":"m"})",
       "E_AUTH: expired"},
      {"MessageAlone", 401, R"({"message":"bad token"})", "bad token"},
      {"InnerErrorMessage", 401, R"({"error":{"message":"inner"}})", "inner"},
      {"MessageBeatsInner", 401, R"({"message":"outer","error":{"message":"inner"}})", "outer"},
      {"EmptyDetailFallsThrough", 401, R"({"detail":"","message":"m"})", "m"},
      {"NullKeysAreAbsent", 401, R"({"detail":null,"message":"m","error":null})", "m"},
      {"NoKnownKeysGiveBody", 400, R"( {"status":"no"} )", R"({"status":"no"})"},
      {"CodeAloneGetsBody", 400, R"({"code":"E1","x":1})", R"(E1: {"code":"E1","x":1})"},
      {"CodeFormHasNoLimit", 401, R"({"code":"E","detail":")" + over300 + R"("})", "E: " + over300},
      {"LongDetailGivesStatus", 401, R"({"detail":")" + over300 + R"("})", "HTTP 401"},
      // A read key of another kind spoils the whole envelope: the raw text is the message.
      {"WrongKindDetail", 401, R"({"detail":5,"message":"m"})", R"({"detail":5,"message":"m"})"},
      {"WrongKindError", 401, R"({"error":"flat","message":"m"})", R"({"error":"flat","message":"m"})"},
      {"WrongKindInnerMessage", 401, R"({"error":{"message":1},"message":"m"})",
       R"({"error":{"message":1},"message":"m"})"},
      {"WrongKindCode", 401, R"({"code":7,"detail":"d"})", R"({"code":7,"detail":"d"})"},
      {"PlainText300", 403, exactly300, exactly300},
      {"PlainText301", 403, over300, "HTTP 403"},
      {"EmptyBody", 404, "", "HTTP 404"},
      {"BlankBody", 500, " \n ", "HTTP 500"},
      {"PlainTextTrimmed", 503, "  down for maintenance\n", "down for maintenance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseLoginError(c.status, c.raw), c.want);
  }
}

TEST(ProbeSession, BlankBaseOrTokenSendsNothing) {
  LoopbackServer server;
  // The base " / " counts as blank although it holds a slash. The second pair uses the live
  // server's address, so a request sent despite the blank token would show up in its list.
  for (const auto& [base, token] :
       {std::pair{std::string(" / "), std::string("tok")}, {server.url(), " \t"}}) {
    SCOPED_TRACE(base + "|" + token);
    auto r = probeSession(base, "APPTOKEN", token);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "base URL and token are required");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(ProbeSession, MalformedURLIsReportedUnwrapped) {
  auto r = probeSession("http://bad host", "APPTOKEN", "tok");
  ASSERT_FALSE(r);
  // Only the prefix is compared, which leaves the wording of the parser's reason free. The prefix
  // also shows the session path already joined to the base.
  EXPECT_TRUE(r.error().message.starts_with("Get \"http://bad host/api/v1/cli/session\": "))
      << r.error().message;
}

TEST(ProbeSession, BrokenBodyIsReportedUnwrapped) {
  // A bare httplib server is used here because the answer must break off in the middle of its
  // body, after the headers have promised 100 bytes.
  httplib::Server truncating;
  truncating.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("{\"suc", 5);
      return false;  // closes the connection 95 bytes short
    });
  });
  // Binding comes before the thread starts, so the port is known when the URL is built below.
  int port = truncating.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { truncating.listen_after_bind(); });

  auto r = probeSession("http://127.0.0.1:" + std::to_string(port), "APPTOKEN", "tok");
  // The server is stopped and its thread joined before the first assertion. ASSERT_FALSE returns
  // from the test on failure, and destroying a thread that is still joinable would end the whole
  // test program.
  truncating.stop();
  thread.join();
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().message.empty());
  EXPECT_FALSE(r.error().message.starts_with("session check failed")) << r.error().message;
  EXPECT_FALSE(r.error().message.starts_with("decode session response")) << r.error().message;
}

// The other origin never saw the token, so its word on the token counts for nothing.
TEST(ProbeSession, TokenStaysWithItsOrigin) {
  // This server would report a successful login, so the failure expected below can only come from
  // the change of origin.
  LoopbackServer elsewhere;
  elsewhere.on("GET", "/api/v1/cli/session", reply(200, R"({"success":true,"usercode":"u1"})"));
  LoopbackServer origin;
  origin.on("GET", "/api/v1/cli/session",
            Reply{302, "", "text/plain", {{"Location", elsewhere.url() + "/api/v1/cli/session"}}});

  auto r = ExchangeApptokenLogin(origin.url(), "tok");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "session check redirected to another origin (" + elsewhere.url() + "/api/v1/cli/session)");
  ASSERT_EQ(origin.requests().size(), 1u);
  EXPECT_EQ(origin.requests()[0].header("Apptoken"), "tok");
  // The redirect is followed all the same: the second server gets one request, with the Accept
  // header kept and the token left out.
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].hasHeader("Apptoken"));
  EXPECT_EQ(elsewhere.requests()[0].header("Accept"), "application/json");
}

TEST(ProbeSession, RedirectOnItsOriginStillCounts) {
  LoopbackServer origin;
  // The Location is relative, so it resolves to the same scheme, host and port, and the token may
  // travel with the second request.
  origin.on("GET", "/api/v1/cli/session", Reply{307, "", "text/plain", {{"Location", "/v2/session"}}});
  origin.on("GET", "/v2/session", reply(200, R"({"success":true,"usercode":"u1"})"));

  EXPECT_TRUE(ExchangeApptokenLogin(origin.url(), "tok"));
  // The size is asserted first because indexing an empty or shorter list would be undefined
  // behaviour.
  ASSERT_EQ(origin.requests().size(), 2u);
  EXPECT_EQ(origin.requests()[1].header("Apptoken"), "tok");
}

}  // namespace
}  // namespace vx::config
