// libcurl is loaded only when a request is about to go out: commands that send nothing never pay
// for it, and one that cannot be loaded fails the request alone.
#include <gtest/gtest.h>

#include "vx_fixture.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// The built vx as a process of its own, with a file that is no library found first as libcurl,
// and the dynamic loader's trace of what it looked for.
class LibcurlE2E : public VxE2E {
 protected:
  TempDir libs;
  TempDir traces;

  void SetUp() override {
    VxE2E::SetUp();
    libs.write("libcurl.so.4", "not a library\n");
  }

  RunResult run(const std::vector<std::string>& args) {
    return runVxProcess(args, {.env = {{"LD_LIBRARY_PATH", libs.path().string()},
                                       {"LD_DEBUG", "libs"},
                                       {"LD_DEBUG_OUTPUT", (traces.path() / "trace").string()}}});
  }

  // The loader's traces so far, removed once read.
  std::string takeTraces() {
    std::string all;
    for (const auto& entry : fs::directory_iterator(traces.path())) {
      all += readFile(entry.path());
      fs::remove(entry.path());
    }
    return all;
  }
};

TEST_F(LibcurlE2E, CommandsThatSendNothingNeverLoadIt) {
  RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0) << version;
  EXPECT_EQ(version.out, std::string("vx version ") + VX_VERSION + "\n");
  std::string trace = takeTraces();
  EXPECT_NE(trace.find("libc.so.6"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("libcurl"), std::string::npos) << trace;

  RunResult hint = run({"write", "file", "notes/plan.md", "text"});
  EXPECT_EQ(hint.status, 1) << hint;
  EXPECT_TRUE(hint.err.starts_with("hint: This will write \"notes/plan.md\" on team")) << hint;
  EXPECT_EQ(takeTraces().find("libcurl"), std::string::npos);
}

TEST_F(LibcurlE2E, ARequestWithoutItIsNetworkError) {
  if (windowsVxUnderTest()) GTEST_SKIP() << "vx.exe is linked with libcurl: there is no library to miss";
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP()
      << "under AddressSanitizer the forked child hangs before it runs vx; the plain build covers this";
#endif
  RunResult r = run({"read", "file", "a.md"});
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_TRUE(r.err.starts_with("error [NETWORK]: Post \"" + server.url() + "/api/v1/tools/read/file\": " +
                                (libs.path() / "libcurl.so.4").string() + ": "))
      << r;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vx::test
