// `upload` end to end: the plan's preview, the multipart request and the summary.
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "raw_server.h"
#include "text/strings.h"
#include "vx_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Options that run vx in `cwd` (empty: inherited).
RunOptions inFolder(const std::filesystem::path& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return options;
}

// Of the four files in `proj`, the tests expect only `a.txt` and `sub/b.md` to be planned. `.env`
// and the file under `node_modules` are left out, and together they add just 1 to the expected
// "Skipped" count.
class UploadE2E : public VxE2E {
 protected:
  TempDir local;
  fs::path proj;

  void SetUp() override {
    VxE2E::SetUp();
    proj = local.path() / "proj";
    local.write("proj/a.txt", "hello");
    // Sizes print in units of 1024: 2000 / 1024 is 1.95, shown as 2.0 KB. With the 5 bytes of
    // `a.txt` the total is 2005 / 1024 = 1.96, so it reads 2.0 KB as well.
    local.write("proj/sub/b.md", std::string(2000, 'b'));
    local.write("proj/.env", "SECRET=1");
    local.write("proj/node_modules/m.js", "m");
  }

  // `header` comes without a line feed, and `prefix` needs its own trailing slash because it is
  // joined directly to both space paths.
  static std::string previewOfProj(const std::string& header, const std::string& prefix) {
    return header + "\n\n" + "  " + col(prefix + "proj/a.txt", 40) + " 5 B\n" + "  " +
           col(prefix + "proj/sub/b.md", 40) + " 2.0 KB\n" + "\nTotal: 2.0 KB\nSkipped: 1 items\n";
  }
};

// No row may reach the server, whether it previews, refuses or fails. That is checked once after
// the loop, so a request sent by any row fails the test, but without that row's name.
TEST_F(UploadE2E, PreviewsOrRefusesWithoutSending) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path cwd;
    int status;
    std::string err;
  };
  const std::string p = proj.string();
  // "team//:" is the space, a slash and the default destination "/". That default adds nothing to
  // the paths in the rows, hence the empty prefix.
  const std::string preview = previewOfProj("Upload preview for team//:", "");
  // The argument "nope" is relative to the run's folder. The expected error shows it as typed and
  // then as this full path.
  const fs::path missing = local.path() / "nope";
  // The system's words for a missing file: wine's for Windows' ERROR_FILE_NOT_FOUND.
  const std::string kNoSuchFile = windowsVxUnderTest() ? "File not found" : "No such file or directory";
  // The header repeats the destination as typed, while the rows show it normalized: `\team\notes\`
  // becomes `team/notes/`, with the leading separator gone. A file named directly keeps only its
  // own name, so `sub/b.md` is planned as `b.md`. One missing argument stops the whole upload,
  // even with --yes and a good folder beside it.
  const Case cases[] = {
      {"DryRun", {"upload", p, "--dry-run"}, {}, 0, preview},
      {"DryRunWinsOverYes", {"upload", "-y", p, "--dry-run"}, {}, 0, preview},
      {"NeedsYes", {"upload", p}, {}, 1, preview + "\nUse --yes to proceed with upload.\n"},
      {"DestDir",
       {"upload", p, "--dry-run", "--dest-dir", "\\team\\notes\\"},
       {},
       0,
       previewOfProj("Upload preview for team/\\team\\notes\\:", "team/notes/")},
      {"CurrentFolderKeepsItsName", {"upload", ".", "--dry-run"}, proj, 0, preview},
      {"RelativeArgument", {"upload", "proj/sub/../../proj", "--dry-run"}, local.path(), 0, preview},
      {"FileNamedDirectly",
       {"upload", "sub/b.md", "--dry-run"},
       proj,
       0,
       "Upload preview for team//:\n\n  " + col("b.md", 40) + " 2.0 KB\n\nTotal: 2.0 KB\n"},
      {"OnlySkipped", {"upload", ".env"}, proj, 1, "error [UPLOAD]: no files to upload after skipping\n"},
      {"MissingArgument",
       {"upload", p, "nope", "--yes"},
       local.path(),
       1,
       "error [UPLOAD]: cannot access nope: stat " + shownPath(missing) + ": " + kNoSuchFile + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = runVx(c.args, inFolder(c.cwd));
    EXPECT_EQ(r.status, c.status) << r;
    // The preview goes to standard error even when the run succeeds, so standard output stays
    // empty in every row.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UploadE2E, SendsOneFormInPlanOrderAndPrintsTheSummary) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "a file name holding a backslash cannot exist on Windows";
  local.write("other/we\\ird.txt", "w");  // a backslash separates in the space path only
  // The quote has to be escaped in the part's Content-Disposition header; `parseMultipart` undoes
  // that before the name is compared.
  local.write("other/q\"x.txt", "q");
  // One entry for each outcome: new, overwritten, conflict (409) and failed without an error text.
  // The last element is no object and must be passed over without a row. Four files are sent but
  // "Total" prints 5, since it is taken from the answer's own `total`.
  const std::string answer = R"({"success":false,"total":5,"results":[
      {"success":true,"relative_path":"proj/a.txt","file":{"file_size":5}},
      {"success":true,"overwritten":true,"relative_path":"proj/sub/b.md","file":{"file_size":2000}},
      {"success":false,"status_code":409,"relative_path":"we/ird.txt","error":"exists"},
      {"success":false,"status_code":500,"relative_path":"q\"x.txt"},
      "not an entry"]})";
  // An overwritten file counts under "Overwritten" only, which is why "Uploaded" is 1 although two
  // entries succeeded. The failed entry has no error text, so its brackets end in an empty reason.
  const std::string summary = std::string("\n") + "  + " + col("proj/a.txt", 36) + " 5 B\n" + "  ~ " +
                              col("proj/sub/b.md", 36) + " 2.0 KB [overwritten]\n" + "  ! " +
                              col("we/ird.txt", 36) + " [conflict]\n" + "  x " + col("q\"x.txt", 36) +
                              " [error: ]\n" +
                              "\nSummary:\n  Total:       5\n  Uploaded:    1\n  Overwritten: 1\n"
                              "  Conflicts:   1\n  Failed:      1\n";

  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::string destDir;
    std::vector<std::string> relPaths;
    bool overwrite;
  };
  // The default destination "/" puts nothing in front of the paths, while "in/box" is joined with
  // a slash it was not given. `destDir` is the text the "Uploading" line shows.
  const Case cases[] = {
      {"Defaults", {"--yes"}, "/", {"proj/a.txt", "proj/sub/b.md", "we/ird.txt", "q\"x.txt"}, false},
      {"OverwriteAndDestDir",
       {"-y", "--overwrite", "--dest-dir", "in/box"},
       "in/box",
       {"in/box/proj/a.txt", "in/box/proj/sub/b.md", "in/box/we/ird.txt", "in/box/q\"x.txt"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server for each row keeps `requests()` down to the one request of that run.
    RawServer fresh(answer);
    std::vector<std::string> args = {"upload", proj.string(), (local.path() / "other/we\\ird.txt").string(),
                                     (local.path() / "other/q\"x.txt").string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = runVx(args, against(fresh));
    // vx exits with 0 once it could read the answer, even though the answer says `"success":false`
    // and two of its files were not stored.
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Uploading 4 files to team/" + c.destDir + "...\n" + summary);

    const auto requests = fresh.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/v1/tools/upload/batch");
    EXPECT_EQ(requests[0].header("Apptoken"), token);
    const std::vector<Part> parts = parseMultipart(requests[0]);
    // Two text fields and four files make 6 parts; `overwrite` adds a third text field. This must
    // stop the test on a mismatch, because the indexing below counts back from the end.
    ASSERT_EQ(parts.size(), c.overwrite ? 7u : 6u);
    // Text fields first, in any order among themselves.
    std::map<std::string, std::string> fields;
    // Everything before the last four parts is a text field: with 7 parts, `i` runs from 0 to 2.
    for (size_t i = 0; i + 4 < parts.size(); ++i) {
      EXPECT_EQ(parts[i].filename, "");
      fields[parts[i].name] = parts[i].body;
    }
    std::map<std::string, std::string> wantFields = {{"space_id", "team"},
                                                     {"relative_paths", json(c.relPaths).dump()}};
    // Without --overwrite the field is absent, not sent as "false".
    if (c.overwrite) wantFields["overwrite"] = "true";
    EXPECT_EQ(fields, wantFields);
    EXPECT_EQ(fields["relative_paths"].find(' '), std::string::npos);  // compact

    // The file name of a part is the name on disk without its folder. The backslash therefore
    // survives here, while `relative_paths` has `we/ird.txt`.
    const std::pair<const char*, std::string> files[] = {
        {"a.txt", "hello"}, {"b.md", std::string(2000, 'b')}, {"we\\ird.txt", "w"}, {"q\"x.txt", "q"}};
    for (size_t i = 0; i < 4; ++i) {
      // Files must come in the order of `relative_paths`, since a part's own header does not say
      // which folder it belongs to. With 6 parts these are parts 2 to 5.
      const Part& part = parts[parts.size() - 4 + i];
      SCOPED_TRACE(files[i].first);
      EXPECT_EQ(part.name, "files");
      EXPECT_EQ(part.filename, files[i].first);
      EXPECT_EQ(part.contentType, "application/octet-stream");
      EXPECT_EQ(part.body, files[i].second);
    }
  }
}

TEST_F(UploadE2E, AnswersOtherThanAResult) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    Reply answer;
    int status;
    std::string out;
    std::string errPrefix;  // the decoder's own wording follows
  };
  // With --json the body is copied to standard output and the exit status is 0, even for a 500.
  // Without it the body is decoded whatever the HTTP status, so an HTML page from a 502 is
  // reported as a decoding error. A `null` body decodes but prints nothing, not even the
  // "Uploading" line.
  const Case cases[] = {
      {"PassThrough", {"--json"}, reply(500, "<html>oops</html>"), 0, "<html>oops</html>", ""},
      {"NullBody", {}, reply(200, "null"), 0, "", ""},
      {"NotJSON", {}, reply(502, "<html>bad gateway</html>"), 1, "", "error [UPLOAD]: decode response: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer fresh;
    fresh.on("POST", "/api/v1/tools/upload/batch", c.answer);
    std::vector<std::string> args = {"upload", proj.string(), "--yes"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = runVx(args, against(fresh));
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.errPrefix.size()), c.errPrefix) << r;
    // An empty prefix matches any text, so rows that expect silence need this stricter check.
    if (c.errPrefix.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(fresh.requests().size(), 1u);
  }
}

// A planned file that cannot be sent ends the upload as it always did, but before the first byte
// of the body, even when a large file that could be sent comes first in the plan. The raw server
// counts every byte that reaches it. The unreadable file needs a user that permissions bind, so
// it runs as nobody when we are root.
TEST_F(UploadE2E, AFileThatCannotBeSentStopsTheUploadBeforeItsFirstByte) {
  // The unprivileged run must reach the credentials and the tree.
  for (const fs::path& p : {home.path(), local.path()}) fs::permissions(p, fs::perms(0755));
  const fs::path tree = local.path() / "tree";
  // The name sorts ahead of `z-bad`. If vx opened files only as it came to them, these 4 MiB would
  // already be on their way when the second open failed.
  local.write("tree/a-large.bin", std::string(4 << 20, 'l'));
  const fs::path bad = local.write("tree/z-bad", "secret");
  fs::permissions(bad, fs::perms::none);
  RawServer raw(R"({"total":2})");
  const std::vector<std::string> args = {"upload", tree.string(), "--yes"};
  RunResult r;
  // Root can open a file whatever its mode, so the failure would not occur. `setpriv` switches
  // user and group, drops the supplementary groups and then runs vx with the same arguments and
  // options.
  if (::geteuid() == 0) {
    RunOptions options = against(raw);
    options.binary = "/usr/bin/setpriv";
    std::vector<std::string> asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", VX_COMMAND};
    asNobody.insert(asNobody.end(), args.begin(), args.end());
    r = runVxProcess(asNobody, options);
  } else {
    r = runVx(args, against(raw));
  }
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error [UPLOAD]: open file " + bad.string() + ": Permission denied\n");
  // The server records a request only after its complete head has arrived. The byte count also
  // catches a request that was begun and dropped.
  EXPECT_EQ(raw.bytesReceived(), 0u);
  EXPECT_TRUE(raw.requests().empty());
}

// A folder upload sends nothing from outside the folder: a link in it is sent only when it leads
// to a file inside; the others are named with their reason, in the preview or as warnings ahead
// of the request.
TEST_F(UploadE2E, LinksInAFolderSendNothingFromOutsideIt) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "wine shows a Unix link as what it leads to";
  local.write("secret.txt", "SECRET=outside");
  // A link's target is resolved from the folder that holds the link, so `../secret.txt` in `proj`
  // leads to the file just written beside `proj`.
  fs::create_symlink(fs::path("..") / "secret.txt", proj / "link-to-secret");
  // This one leads to a folder inside `proj` and is skipped all the same: links to folders are not
  // followed wherever they lead.
  fs::create_directory_symlink("sub", proj / "sub-link");
  // Sent under its own name with the content of `a.txt`, so the same 5 bytes appear twice in the
  // plan.
  fs::create_symlink("a.txt", proj / "alias.txt");
  // `only` holds just a dot file and a link to the outside, which leaves nothing to send. The
  // expected output names the link but not `.keep`.
  local.write("only/.keep", "");
  fs::create_symlink(fs::path("..") / "secret.txt", local.path() / "only/x");
  // Only links get a row with a reason. The count in the preview is 3: the 1 that `proj` always
  // gives plus these two.
  const std::string skips = "  " + col("proj/link-to-secret", 40) + " link to a file outside proj\n" + "  " +
                            col("proj/sub-link", 40) + " link to a folder\n";
  const std::string warnings =
      "warning: skipped proj/link-to-secret: link to a file outside proj\n"
      "warning: skipped proj/sub-link: link to a folder\n";
  // The server answers with nothing but `total`, so the other counts are 0 and no file rows stand
  // between the two line feeds.
  const std::string summary =
      "\n\nSummary:\n  Total:       3\n  Uploaded:    0\n  Overwritten: 0\n  Conflicts:   0\n  Failed:      "
      "0\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::pair<std::string, std::string>> sent;  // space path and content of each file part
  };
  const Case cases[] = {
      {"Preview",
       {"upload", "proj", "--dry-run"},
       0,
       "Upload preview for team//:\n\n  " + col("proj/a.txt", 40) + " 5 B\n  " + col("proj/alias.txt", 40) +
           " 5 B\n  " + col("proj/sub/b.md", 40) + " 2.0 KB\n\nTotal: 2.0 KB\nSkipped: 3 items\n" + skips,
       {}},
      {"Sent",
       {"upload", "proj", "--yes"},
       0,
       warnings + "Uploading 3 files to team//...\n" + summary,
       {{"proj/a.txt", "hello"}, {"proj/alias.txt", "hello"}, {"proj/sub/b.md", std::string(2000, 'b')}}},
      {"NothingLeft",
       {"upload", "only", "--yes"},
       1,
       "warning: skipped only/x: link to a file outside only\nerror [UPLOAD]: no files to upload after "
       "skipping\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer raw(R"({"total":3})");
    RunOptions options = against(raw);
    // Running beside `proj` lets the arguments be plain folder names, which is also how the
    // expected reasons name them.
    options.cwd = local.path();
    RunResult r = runVx(c.args, options);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    const auto requests = raw.requests();
    ASSERT_EQ(requests.size(), c.sent.empty() ? 0u : 1u);
    // A run that must send nothing has no `requests[0]` to parse.
    if (c.sent.empty()) continue;
    const std::vector<Part> parts = parseMultipart(requests[0]);
    // The paths are collected in a pass of their own, so the pairing below does not depend on
    // where the field stands among the parts.
    std::vector<std::string> relPaths;
    std::vector<std::pair<std::string, std::string>> sent;
    for (const Part& part : parts) {
      if (part.name == "relative_paths") relPaths = json::parse(part.body).get<std::vector<std::string>>();
    }
    size_t i = 0;
    for (const Part& part : parts) {
      if (part.filename.empty()) continue;
      // The n-th file belongs to the n-th path. If there are fewer paths than files, an empty path
      // goes in and the comparison fails with both lists shown.
      sent.emplace_back(i < relPaths.size() ? relPaths[i] : "", part.body);
      ++i;
    }
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(UploadE2E, RedirectReplaysTheWholeBody) {
  const std::string content(3 << 20, 'r');
  local.write("big/blob.bin", content);
  RawServer target(R"({"total":1})");
  // A 307 requires the client to repeat the same method and body at the new address, so vx has to
  // produce the 3 MiB again from the start. The target answers any path, `/moved` included.
  server.on("POST", "/api/v1/tools/upload/batch",
            Reply{307, "", "text/plain", {{"Location", target.url() + "/moved"}}});
  // As a process, so that a Windows vx under test names its parts too.
  RunResult r = runVxProcess({"upload", (local.path() / "big").string(), "--yes"});
  EXPECT_EQ(r.status, 0) << r;
  ASSERT_EQ(target.requests().size(), 1u);
  const std::vector<Part> parts = parseMultipart(target.requests()[0]);
  // Two text fields and the one file, which comes last, at index 2.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].filename, "blob.bin");
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 3 MiB.
  EXPECT_TRUE(parts[2].body == content);
}

// vx's command line and environment for a child started by hand (on a terminal, to be signalled),
// built before the fork so that the child only has to call execve.
class VxExec {
 public:
  // `argv_` and `envp_` point into the strings of `args_` and `env_`. All strings must be in place
  // before the first pointer is taken, and neither vector may change afterwards, because growth
  // would move the strings.
  VxExec(const fs::path& home, const std::map<std::string, std::string>& env, std::vector<std::string> args)
      : env_{"PATH=/usr/bin:/bin", "HOME=" + home.string(), "USERPROFILE=" + home.string()},
        args_(std::move(args)) {
    for (const auto& [k, v] : env) env_.push_back(k + "=" + v);
    argv_.push_back(const_cast<char*>(VX_COMMAND));
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  // `execve` returns only when it fails. `_exit` then ends the child without running the exit
  // handlers or flushing the buffers it inherited from the test process; 127 is the shell's status
  // for a command that could not be run.
  [[noreturn]] void exec() const {
    ::execve(VX_COMMAND, argv_.data(), envp_.data());
    ::_exit(127);
  }

 private:
  std::vector<std::string> env_, args_;
  std::vector<char*> argv_, envp_;
};

// Runs vx with all three standard streams on a new pseudo-terminal and gives what it printed.
std::string runOnTerminal(const fs::path& home, const std::map<std::string, std::string>& env,
                          const std::vector<std::string>& args) {
  const VxExec vx(home, env, args);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) vx.exec();
  std::string output;
  char buffer[4096];
  // The read fails with EIO once the child has closed the terminal.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  ::close(master);
  // The child is reaped only after its output has been drained. In the other order, a child
  // blocked on a full terminal buffer would never exit.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return output;
}

TEST_F(UploadE2E, ShowsTransferProgressOnlyOnATerminal) {
  local.write("big/blob.bin", std::string(12 << 20, 'z'));
  const std::string big = (local.path() / "big").string();
  server.on("POST", "/api/v1/tools/upload/batch", reply(200, R"({"total":1})"));
  const std::string summary =
      "\n\nSummary:\n  Total:       1\n  Uploaded:    0\n  Overwritten: 0\n  Conflicts:   0\n  Failed:      "
      "0\n";

  // The whole of standard error is compared, so a single progress character on a pipe would fail
  // here.
  RunResult piped = runVx({"upload", big, "--yes"});
  EXPECT_EQ(piped.err, "Uploading 1 files to team//...\n" + summary);

  auto env = contextEnv();
  std::string shown = runOnTerminal(home.path(), env, {"upload", big, "--yes"});
  // The terminal turns each line feed into a carriage return and a line feed.
  const std::string ending = "Uploading 1 files to team//...\n" + summary;
  std::string wantEnding;
  for (char ch : ending) wantEnding += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // `rfind` with position 0 tests for a prefix: progress is the first thing shown, and the
  // "Uploading" line follows only after the answer.
  EXPECT_EQ(shown.rfind("\rSending ", 0), 0u) << shown;
  EXPECT_NE(shown.find("\rSent 12.0 MB; waiting for the service...\x1b[K\r"), std::string::npos) << shown;
  // The 4 is the length of `\r\x1b[K`, which returns to the start of the line and clears it.
  // Without this check the subtraction below could wrap around on a short output.
  ASSERT_GE(shown.size(), wantEnding.size() + 4);
  EXPECT_EQ(shown.substr(shown.size() - wantEnding.size() - 4), "\r\x1b[K" + wantEnding);

  // A small body shows no indicator.
  std::string small = runOnTerminal(home.path(), env, {"upload", (proj / "a.txt").string(), "--yes"});
  EXPECT_EQ(small.find("Sending"), std::string::npos) << small;

  // Passed through, the answer follows a cleared line and stays whole.
  std::string raw = runOnTerminal(home.path(), env, {"upload", big, "--yes", "--json"});
  const std::string tail = "\r\x1b[K{\"total\":1}";
  ASSERT_GE(raw.size(), tail.size());
  EXPECT_EQ(raw.substr(raw.size() - tail.size()), tail) << raw;
  // One piped run and three on a terminal.
  EXPECT_EQ(server.requests().size(), 4u);
}

// A service that takes the head of one request and the first `bodyBytes` of its body, then
// neither reads on nor answers: the client hangs there until it is interrupted.
class StallingServer {
 public:
  explicit StallingServer(size_t bodyBytes) : bodyBytes_(bodyBytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port was left at 0, so the system picks a free one and `getsockname` reads it back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
    // Started last, when the listener is ready and nothing below can throw: destroying a thread
    // that is still joinable would end the process.
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    // The shutdowns wake a blocked accept or read so that the thread can finish. The descriptors
    // are closed only after the join, or their numbers could be reused while the thread still used
    // them.
    thread_.join();
    ::close(listener_);
    if (client_ >= 0) ::close(client_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Waits until the bytes it takes have arrived; false after 30 s.
  bool waitUntilTaken() {
    std::unique_lock lock(mutex_);
    // The condition covers both a wake-up without cause and a notification that came before the
    // wait began.
    return taken_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return taken_; });
  }

 private:
  // Serves a single connection and leaves it open on return, which is what makes the client hang;
  // the destructor closes it.
  void serve() {
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0) return;
    std::string head;
    char buffer[65536];
    size_t headEnd = std::string::npos, body = 0, length = 0;
    for (ssize_t n; (n = ::read(client_, buffer, sizeof buffer)) > 0;) {
      if (headEnd == std::string::npos) {
        head.append(buffer, static_cast<size_t>(n));
        // The blank line may be split between two reads, so the search covers everything received
        // so far.
        if ((headEnd = head.find("\r\n\r\n")) == std::string::npos) continue;
        const std::string lower = text::toLower(head.substr(0, headEnd));
        const size_t at = lower.find("content-length:");
        // 15 is the length of "content-length:", and `stoul` skips the space after it.
        length = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
        // The read that completed the head may also have brought body bytes. With 300 bytes
        // received and the head ending at 196, 300 - 196 - 4 = 100 of them are body.
        body = head.size() - headEnd - 4;
      } else {
        body += static_cast<size_t>(n);
      }
      // The smaller value decides: a limit of 1 MiB stops early in a 48 MiB body, while SIZE_MAX
      // stops when the whole body has arrived.
      if (body >= std::min(bodyBytes_, length)) break;
    }
    {
      std::lock_guard lock(mutex_);
      taken_ = true;
    }
    taken_cv_.notify_all();
  }

  size_t bodyBytes_;
  int listener_ = -1, client_ = -1, port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable taken_cv_;
  bool taken_ = false;
};

// Starts vx in the background with standard error on a pipe; `interrupt` signals it and gives
// its exit status and what it printed there.
struct BackgroundVx {
  pid_t pid = -1;
  int err = -1;

  BackgroundVx(const fs::path& home, const std::map<std::string, std::string>& env,
               const std::vector<std::string>& args) {
    const VxExec vx(home, env, args);
    int fds[2];
    // Both ends close by themselves when vx is executed. The copy that `dup2` makes as descriptor
    // 2 does not inherit the flag and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 2);
      vx.exec();
    }
    ::close(fds[1]);
    // With the parent's write end closed, the reads in `interrupt` reach end of file as soon as vx
    // exits.
    err = fds[0];
  }

  // To be called once, since it closes the pipe and reaps the child. It reads to the end before
  // waiting, so vx cannot block on a full pipe.
  std::pair<int, std::string> interrupt(int signal) {
    ::kill(pid, signal);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    ::close(err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gets the shell's form of status, 128 plus the signal number, for
    // example 130 for SIGINT.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
  }
};

TEST_F(UploadE2E, InterruptSaysWhetherTheServiceGotTheWholeBody) {
  // More than the loopback connection's buffers hold, so the transfer is still under way.
  local.write("big/blob.bin", std::string(48 << 20, 'z'));
  const std::string big = (local.path() / "big").string();
  auto env = contextEnv();

  StallingServer stalled(1 << 20);
  env["VX_BASE_URL"] = stalled.url();
  BackgroundVx during(home.path(), env, {"upload", big, "--yes"});
  // The signal must arrive during the transfer, so the test first waits until 1 MiB of the body
  // has been read.
  ASSERT_TRUE(stalled.waitUntilTaken());
  auto [status, err] = during.interrupt(SIGINT);
  EXPECT_EQ(status, 130) << err;
  EXPECT_EQ(err.rfind("error [UPLOAD]: interrupted after sending ", 0), 0u) << err;
  // How much was sent depends on the socket buffers, so only the text around that amount is
  // compared.
  EXPECT_TRUE(err.ends_with(" of 48.0 MB; the upload did not complete\n")) << err;

  // No body reaches this limit, so the server reads all of it and then stays silent: vx is
  // interrupted while it waits for the answer.
  StallingServer silent(SIZE_MAX);
  env["VX_BASE_URL"] = silent.url();
  BackgroundVx after(home.path(), env, {"upload", big, "--yes"});
  ASSERT_TRUE(silent.waitUntilTaken());
  std::tie(status, err) = after.interrupt(SIGTERM);
  // 128 + 15, the number of SIGTERM.
  EXPECT_EQ(status, 143) << err;
  EXPECT_EQ(err,
            "error [UPLOAD]: interrupted after the whole body was sent; the service may have stored the "
            "files: run the same upload again to see what is there\n");
}

}  // namespace
}  // namespace vx::test
