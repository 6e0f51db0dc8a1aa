// `exec cmd` and `exec code` end to end: required flags, payloads, relayed output and exit status.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

using nlohmann::json;

constexpr const char* kCommandEndpoint = "/api/v1/tools/execute/command";
constexpr const char* kCodeEndpoint = "/api/v1/tools/execute/code";
constexpr const char* kMissingIntent = "error [MISSING_INTENT]: --intent is required (read, write, delete)\n";
constexpr const char* kMissingLang = "error [MISSING_LANG]: --lang is required (python, js, bash)\n";

class ExecE2E : public VxE2E {};

TEST_F(ExecE2E, RequiredFlagsAreCheckedBeforeSending) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"CmdWithoutIntent", {"exec", "cmd", "ls", "--workdir", "."}, kMissingIntent},
      {"CmdWithEmptyIntent", {"exec", "cmd", "ls", "--intent="}, kMissingIntent},
      {"CodeWithNeitherReportsLanguageOnly", {"exec", "code", "print(1)"}, kMissingLang},
      {"CodeWithoutLang", {"exec", "code", "print(1)", "--intent", "read"}, kMissingLang},
      {"CodeWithoutIntent", {"exec", "code", "print(1)", "--lang", "python"}, kMissingIntent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runVx(c.args);
    EXPECT_EQ(r.status, 3) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ExecE2E, Payloads) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* endpoint;
    json want;
  };
  const json cmd = {{"command", "ls -la | wc -l"}, {"space_root", "team"}, {"task_id", "t1"}};
  auto with = [](json p, const json& extra) {
    p.update(extra);
    return p;
  };
  const Case cases[] = {
      {"CmdDefaults",
       {"exec", "cmd", "ls -la | wc -l", "--intent", "read"},
       kCommandEndpoint,
       with(cmd, {{"exec_intent", "read"}, {"timeout", 30}})},
      {"CmdEveryFlag",
       {"exec", "cmd", "ls -la | wc -l", "--intent", "obliterate", "--workdir", ".", "--timeout", "-1"},
       kCommandEndpoint,
       with(cmd, {{"exec_intent", "obliterate"}, {"timeout", -1}, {"workdir", "."}})},
      {"CodeSendsNoWorkdir",
       {"exec", "code", "print('a\\nb')", "--lang", "cobol", "--intent", "write", "--timeout", "600"},
       kCodeEndpoint,
       {{"code", "print('a\\nb')"},
        {"language", "cobol"},
        {"space_root", "team"},
        {"task_id", "t1"},
        {"exec_intent", "write"},
        {"timeout", 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", c.endpoint, reply(200, R"({"success":true,"exit_code":0})"));
    RunResult r = runVx(c.args, against(fresh));
    EXPECT_EQ(r.status, 0) << r;
    ASSERT_EQ(fresh.requests().size(), 1u) << r;
    EXPECT_EQ(json::parse(fresh.requests()[0].body), c.want);
  }
}

TEST_F(ExecE2E, RelaysTheRemoteRun) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"NothingAtAll", R"({"success":true,"stdout":"","exit_code":0})", 0, "", ""},
      {"StreamsUnchangedThenHintsThenWarning",
       R"({"success":true,"stdout":"out\nno end","stderr":"err\r\n","hint":"h","similar_files":["s"],"unchanged":true,"warning":"w","exit_code":0})",
       0, "out\nno end",
       "err\r\nhint: h\nsimilar:\n  1. s\nnote: file unchanged since cached mtime\nwarning: w\n"},
      {"ExitCodeBecomesStatus",
       R"({"success":true,"stdout":"partial\n","stderr":"boom\n","warning":"w","exit_code":2})", 2,
       "partial\n", "boom\nwarning: w\n"},
      {"FractionTruncatesToZero", R"({"success":true,"exit_code":0.5})", 0, "", ""},
      {"NegativeFraction", R"({"success":true,"exit_code":-0.9})", 0, "", ""},
      {"TextExitCodeIgnored", R"({"success":true,"exit_code":"3"})", 0, "", ""},
      {"NarrowedByThePlatform", R"({"success":true,"exit_code":257})", 1, "", ""},
      {"NegativeNarrowed", R"({"success":true,"exit_code":-1})", 255, "", ""},
      // The platform keeps only the low 8 bits; a failed run must not read as success.
      {"MultipleOf256IsNotSuccess", R"({"success":true,"stdout":"x","exit_code":256})", 1, "x", ""},
      {"LargeMultipleOf256", R"({"success":true,"exit_code":4294967296})", 1, "", ""},
      {"NegativeMultipleOf256", R"({"success":true,"exit_code":-512})", 1, "", ""},
      {"FailureRelaysNothing",
       R"({"success":false,"stdout":"x","stderr":"y","exit_code":7,"error":{"code":"INTENT_VIOLATION","message":"write needs --intent write"}})",
       1, "", "error: INTENT_VIOLATION\n  write needs --intent write\n"},
      {"NotAnObject", "[]", 1, "", "decode response: json: cannot unmarshal array into a tool result\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", kCommandEndpoint, reply(200, c.body));
    RunResult r = runVx({"exec", "cmd", "run", "--intent", "read"});
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

TEST_F(ExecE2E, CodeRelaysLikeCmd) {
  server.on("POST", kCodeEndpoint,
            reply(200, R"({"success":true,"stdout":"42\n","stderr":"Trace\n","exit_code":3})"));
  RunResult r = runVx({"exec", "code", "print(42)", "--lang", "python", "--intent", "read"});
  EXPECT_EQ(r.status, 3) << r;
  EXPECT_EQ(r.out, "42\n");
  EXPECT_EQ(r.err, "Trace\n");
}

TEST_F(ExecE2E, JsonPassThroughEndsWithZero) {
  const std::string body = R"({"success":true,"stdout":"x","exit_code":2})";
  server.on("POST", kCommandEndpoint, reply(200, body));
  RunResult r = runVx({"exec", "cmd", "false", "--intent", "read", "--json"});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, body);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vx::test
