// The whole agent workflow: the real vx against a real vx-devserver over a fresh folder of spaces.
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Starts vx-devserver on a free loopback port and stops it at the end.
class Devserver {
 public:
  // The log goes next to the data folder, so the parent of `data` must already exist. The
  // constructor does not throw when the server fails to start; it leaves `url` empty for the
  // caller to check.
  explicit Devserver(const fs::path& data) {
    log_ = data.parent_path() / "devserver.out";
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen(log_.c_str(), "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl(VX_DEVSERVER_BINARY, VX_DEVSERVER_BINARY, "--listen", "127.0.0.1:0", "--data", data.c_str(),
              "--app-token", "wf-token", "--user", "alice", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // At most 100 rounds with 50 ms between them, so about 5 s before giving up.
    for (int i = 0; i < 100 && url_.empty(); ++i) {
      // Opened anew in each round, so every attempt reads from the first line.
      std::ifstream in(log_);
      std::string line;
      // The greeting is 13 characters long with its last space; what follows it is the address.
      if (std::getline(in, line) && line.starts_with("listening on "))
        url_ = line.substr(13);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Devserver() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  fs::path log_;
  std::string url_;
};

TEST(Workflow, AgentSessionAgainstDevserver) {
  TempDir work;
  // Declared after `work`, so it is destroyed first and the server has stopped before its folder
  // goes away.
  Devserver server(work.path() / "spaces");
  ASSERT_FALSE(server.url().empty());
  const fs::path home = work.path() / "home";
  fs::create_directories(home);
  // Leaves `VX_BASE_URL` out, so login depends on its `--base-url` argument; `run` below adds the
  // variable for the commands in between.
  auto vx = [&](std::vector<std::string> args) {
    return runProgram(home, args, {.env = {{"VX_TASK_ID", "wf"}, {"VX_SPACE_ROOT", "team"}}});
  };

  RunResult login = vx({"login", "wf-token", "--base-url", server.url()});
  ASSERT_EQ(login.status, 0) << login;
  EXPECT_TRUE(login.out.ends_with("(env=prod)\n")) << login;
  auto run = [&](std::vector<std::string> args) {
    return runProgram(
        home, args,
        {.env = {{"VX_TASK_ID", "wf"}, {"VX_SPACE_ROOT", "team"}, {"VX_BASE_URL", server.url()}}});
  };

  RunResult scratch = run({"write", "file", ".vx_tmp/wf/n.md", "draft"});
  EXPECT_EQ(scratch.status, 0) << scratch;
  // The scratch write above needed no `--yes`; this path is outside `.vx_tmp/wf`, so the same
  // command is refused.
  RunResult refused = run({"write", "file", "docs/plan.md", "a"});
  EXPECT_EQ(refused.status, 1) << refused;
  // vx receives backslash and `n` as two characters and turns them into line feeds: 4 + 4 + 6 = 14
  // bytes.
  RunResult wrote = run({"write", "file", "docs/plan.md", "one\\ntwo\\nthree\\n", "--yes"});
  EXPECT_EQ(wrote.err, "wrote 14 bytes to docs/plan.md\n") << wrote;

  RunResult page = run({"read", "file", "docs/plan.md", "--limit", "2"});
  EXPECT_EQ(page.out, "one\ntwo\n") << page;
  // Lines count from 1, so after showing 1 and 2 the next page starts at 3.
  EXPECT_EQ(page.err, "truncated: showing 2 of 3\nhint: pass --offset 3 to read the next page\n") << page;

  RunResult patched = run({"write", "patch", "docs/plan.md", "--old", "two", "--new", "2", "--yes"});
  EXPECT_EQ(patched.err, "patched 1 occurrence(s) in docs/plan.md\n") << patched;
  EXPECT_EQ(run({"read", "raw", "docs/plan.md"}).out, "one\n2\nthree\n");

  RunResult found = run({"search", "thr"});
  EXPECT_EQ(found.out, "docs/plan.md:3: three\n") << found;

  // The exit status of the remote command becomes that of vx, while its output is still delivered.
  RunResult exec = run({"exec", "cmd", "cat docs/plan.md; exit 3", "--intent", "read"});
  EXPECT_EQ(exec.status, 3) << exec;
  EXPECT_EQ(exec.out, "one\n2\nthree\n");

  RunResult list = run({"list"});
  EXPECT_NE(list.out.find("team"), std::string::npos) << list;

  work.write("local/guide/a.md", "# A\n");
  work.write("local/guide/.git/config", "x");
  RunResult upload =
      run({"upload", (work.path() / "local/guide").string(), "--dest-dir", "imports", "--yes"});
  EXPECT_EQ(upload.status, 0) << upload;
  // The folder's own name is kept under the destination: `local/guide/a.md` lands at
  // `imports/guide/a.md`.
  EXPECT_NE(upload.err.find("  + imports/guide/a.md"), std::string::npos) << upload;

  RunResult preview = run({"delete", "imports/guide"});
  EXPECT_EQ(preview.status, 1) << preview;
  // Looks at the server's folder on disk, so the refusal is checked by its effect and not only by
  // what vx reports.
  EXPECT_TRUE(fs::exists(work.path() / "spaces/team/imports/guide/a.md"));
  RunResult deleted = run({"delete", "imports/guide", "--yes"});
  EXPECT_EQ(deleted.status, 0) << deleted;
  EXPECT_FALSE(fs::exists(work.path() / "spaces/team/imports/guide"));

  EXPECT_EQ(vx({"logout"}).out, "Logged out. Credentials removed.\n");
}

}  // namespace
}  // namespace vx::test
