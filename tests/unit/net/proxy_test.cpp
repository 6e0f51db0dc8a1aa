// Proxy choice from the environment.
#include "net/proxy.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace vx::net {
namespace {

TEST(ProxyFor, FollowsSchemeAndExemptions) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    const char* url;
    const char* want;
  };
  // An exemption matches whole labels from the right: "example" covers a.example, but "ample" does
  // not. An entry with a port matches only that port, so for an https URL without one,
  // "a.example:8443" has no effect and "a.example:443" applies. Spaces around list entries are
  // ignored, and an empty result means a direct connection.
  const Case cases[] = {
      {"HttpsUpper", {{"HTTPS_PROXY", "http://p:1"}}, "https://svc.example/x", "http://p:1"},
      {"HttpsLower", {{"https_proxy", "http://p:2"}}, "https://svc.example/x", "http://p:2"},
#ifndef _WIN32  // Windows' variable names ignore case: there the two are one
      {"UpperWins",
       {{"HTTP_PROXY", "http://u"}, {"http_proxy", "http://l"}},
       "http://svc.example",
       "http://u"},
#endif
      {"SchemeMatters", {{"HTTP_PROXY", "http://p"}}, "https://svc.example", ""},
      {"LoopbackNeverProxied", {{"HTTP_PROXY", "http://p"}}, "http://127.0.0.1:8080/x", ""},
      {"LocalhostNeverProxied", {{"HTTP_PROXY", "http://p"}}, "http://localhost/x", ""},
      {"NoProxyDomain", {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "example"}}, "https://a.example", ""},
      {"NoProxyDotDomain", {{"HTTPS_PROXY", "http://p"}, {"no_proxy", ".example"}}, "https://a.example", ""},
      {"NoProxyOtherHost",
       {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "other.example"}},
       "https://a.example",
       "http://p"},
      {"NoProxySuffixNotSubstring",
       {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "ample"}},
       "https://a.example",
       "http://p"},
      {"NoProxyStar", {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "*"}}, "https://a.example", ""},
      {"NoProxyPort",
       {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "a.example:8443"}},
       "https://a.example",
       "http://p"},
      {"NoProxyPortMatch",
       {{"HTTPS_PROXY", "http://p"}, {"NO_PROXY", "x, a.example:443"}},
       "https://a.example",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All six variables are cleared for each case before its own are set, so neither the machine's
    // proxy settings nor an earlier case can change the result.
    test::ScopedEnv env{{"HTTPS_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
                        {"HTTP_PROXY", std::nullopt},  {"http_proxy", std::nullopt},
                        {"NO_PROXY", std::nullopt},    {"no_proxy", std::nullopt}};
    // The map holds only the variables a case cares about; those it leaves out stay unset.
    for (const auto& [k, v] : c.vars) env.set(k, v);
    EXPECT_EQ(proxyFor(c.url), c.want);
  }
}

}  // namespace
}  // namespace vx::net
