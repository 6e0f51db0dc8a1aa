// Tests of the URL helpers: origins, redirect targets and query values.
#include "net/url.h"

#include <gtest/gtest.h>

namespace vx::net {
namespace {

TEST(QueryEscape, KeepsUnreservedAndEncodesTheRest) {
  struct Case {
    // This is a std::string and not a C string so that the case with a zero byte keeps all three
    // of its bytes.
    std::string in;
    const char* want;
  };
  // A space becomes "+", so a real plus sign has to be written as %2B. Other characters are
  // encoded byte by byte in UTF-8, which turns one Chinese character into three escapes.
  const Case cases[] = {
      {"owner", "owner"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"a b", "a+b"},
      {"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
      {"中", "%E4%B8%AD"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(queryEscape(c.in), c.want);
  }
}

TEST(SameOrigin, ComparesSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  };
  // A missing port counts as the scheme's default, so no port and 443 are equal for https. Text
  // that is not a URL matches no origin.
  const Case cases[] = {
      {"https://svc.example/a", "https://SVC.example:443/b?q", true},  // default port, host case
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
      {"https://svc.example/a", "http://svc.example/a", false},
      {"https://svc.example/a", "https://svc.example:8443/a", false},
      {"https://svc.example/a", "https://evil.example/a", false},
      {"https://svc.example/a", "not a url", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sameOrigin(c.a, c.b), c.want);
  }
}

TEST(ResolveReference, ResolvesAgainstTheBase) {
  struct Case {
    const char* location;
    const char* want;
  };
  // A relative name replaces the last segment of the base, so "next" against /api/v1 gives
  // /api/next, not /api/v1/next.
  const Case cases[] = {
      {"/other", "https://svc.example/other"},
      {"next", "https://svc.example/api/next"},
      {"https://elsewhere.example/x", "https://elsewhere.example/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(resolveReference("https://svc.example/api/v1", c.location), c.want);
  }
}

}  // namespace
}  // namespace vx::net
