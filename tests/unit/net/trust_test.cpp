// Trusted certificate locations: the curl tool's variables and their order, and the hashed folder
// standing for the bundle.
#include "net/trust.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace vx::net {
namespace {

TEST(CaLocations, FollowTheCurlToolsVariables) {
  // The two starting points differ only in the built-in folder. When there is one, it stands for
  // the bundle, and the bundle is left empty unless a variable names a file.
  const CaLocations builtIn{"/sys/bundle.crt", "/sys/certs"};
  const CaLocations bundleOnly{"/sys/bundle.crt", ""};
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    CaLocations builtIn;
    CaLocations want;
  };
  // SSL_CERT_DIR alone puts its folder before the built-in one, as in "/d:/sys/certs", and a
  // folder equal to the built-in one is listed once. With SSL_CERT_FILE also set, only "/d"
  // remains.
  const Case cases[] = {
      {"NoneSet", {}, builtIn, {"", "/sys/certs"}},
      {"EmptyCountsAsUnset", {{"SSL_CERT_FILE", ""}, {"CURL_CA_BUNDLE", ""}}, builtIn, {"", "/sys/certs"}},
      {"File", {{"SSL_CERT_FILE", "/f.pem"}}, builtIn, {"/f.pem", "/sys/certs"}},
      // The bundle the folder stands for was trusted beside the named folder.
      {"Dir", {{"SSL_CERT_DIR", "/d"}}, builtIn, {"", "/d:/sys/certs"}},
      {"DirThatIsTheBuiltInOne", {{"SSL_CERT_DIR", "/sys/certs"}}, builtIn, {"", "/sys/certs"}},
      {"FileAndDir", {{"SSL_CERT_FILE", "/f.pem"}, {"SSL_CERT_DIR", "/d"}}, builtIn, {"/f.pem", "/d"}},
      {"CurlBundleHidesTheOthers",
       {{"CURL_CA_BUNDLE", "/b.pem"}, {"SSL_CERT_FILE", "/f.pem"}, {"SSL_CERT_DIR", "/d"}},
       builtIn,
       {"/b.pem", "/sys/certs"}},
      {"NoBuiltInFolderKeepsTheBundle", {}, bundleOnly, bundleOnly},
      {"NoBuiltInFolderAndDir", {{"SSL_CERT_DIR", "/d"}}, bundleOnly, {"/sys/bundle.crt", "/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The variables are cleared first, so certificate settings on the machine running the tests
    // cannot leak into a case.
    test::ScopedEnv env{
        {"CURL_CA_BUNDLE", std::nullopt}, {"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", std::nullopt}};
    for (const auto& [name, value] : c.vars) env.set(name, value);
    const CaLocations got = caLocations(c.builtIn);
    EXPECT_EQ(got.bundle, c.want.bundle);
    EXPECT_EQ(got.folders, c.want.folders);
  }
}

}  // namespace
}  // namespace vx::net
