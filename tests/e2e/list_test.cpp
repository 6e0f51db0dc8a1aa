// `list` end to end: credentials only, the relation query, the table and the failure routes.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

// Runs list in-process against loopback servers that return canned replies, then checks the
// request that arrived and what was printed. runList targets the fixture's own server, while the
// relation test starts one server per case and builds its arguments itself. The failure cases
// separate an error reported by the service, a reply that cannot be decoded, and --json output.
constexpr const char* kSpacesEndpoint = "/api/v1/tools/spaces";
constexpr const char* kOneSpace = R"({"success":true,"columns":["NAME","OWNER"],"rows":[["alpha","li"]]})";

class ListE2E : public VxE2E {
 protected:
  // `list` needs no task identifier or space root: only the base URL is set.
  RunResult runList(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runInProcess(home.path(), args, against(server));
  }
};

TEST_F(ListE2E, PrintsTheTableWithoutTaskContext) {
  server.on("GET", kSpacesEndpoint, reply(200, kOneSpace));
  // Extra words are accepted and leave no trace in the request.
  RunResult r = runList({"ignored", "args"});
  EXPECT_EQ(r.status, 0) << r;
  // Columns are as wide as their longest cell and two spaces apart: alpha has five letters, so
  // NAME gets one space of padding plus the gap. The last column is not padded.
  EXPECT_EQ(r.out, "#  NAME   OWNER\n-  -----  -----\n1  alpha  li\n");
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].body, "");
}

TEST_F(ListE2E, RoleBecomesTheRelationQuery) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string query;
  };
  // Expected queries are in encoded form: a space becomes +, é becomes its two UTF-8 bytes %C3%A9,
  // and ~ _ . - stay as they are.
  const Case cases[] = {
      {"NoRole", {}, ""},
      {"Trimmed", {"--role", " \towner\n "}, "relation=owner"},
      {"BlankSendsNone", {"--role", "   "}, ""},
      {"EmptySendsNone", {"--role="}, ""},
      {"UnknownSentAndEncoded", {"--role", "a b&c=d/é~x_y.z-"}, "relation=a+b%26c%3Dd%2F%C3%A9~x_y.z-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server per case keeps requests()[0] the request of this case.
    LoopbackServer fresh;
    fresh.on("GET", kSpacesEndpoint, reply(200, kOneSpace));
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = runInProcess(home.path(), args, against(fresh));
    EXPECT_EQ(r.status, 0) << r;
    ASSERT_EQ(fresh.requests().size(), 1u) << r;
    EXPECT_EQ(fresh.requests()[0].path, kSpacesEndpoint);
    EXPECT_EQ(fresh.requests()[0].query, c.query);
  }
}

TEST_F(ListE2E, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string body;
    int status;
    std::string out;
    // The whole of stderr, except with status 3, where only its beginning is given.
    std::string errPrefix;
  };
  // With --json the body is printed as received, with no newline added, and success false still
  // exits with 0.
  const Case cases[] = {
      {"ErrorBlock",
       {},
       R"({"success":false,"error":{"code":"FORBIDDEN","message":"no access"},"columns":["X"]})",
       1,
       "",
       "error: FORBIDDEN\n  no access\n"},
      {"DecodeErrorGoesToTheShell",
       {},
       "[]",
       3,
       "",
       "Error: decode response: json: cannot unmarshal array into a tool result\n"},
      {"JsonPassThrough", {"--json"}, R"({"success":false})", 0, R"({"success":false})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server is shared by the cases, so this answer has to take the place of the previous one.
    server.on("GET", kSpacesEndpoint, reply(200, c.body));
    RunResult r = runList(c.flags);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out) << r;
    if (c.status == 3) {
      // The shell follows its "Error:" line with the usage text.
      EXPECT_TRUE(r.err.starts_with(c.errPrefix)) << r;
      EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r;
    } else {
      EXPECT_EQ(r.err, c.errPrefix) << r;
    }
  }
}

}  // namespace
}  // namespace vx::test
