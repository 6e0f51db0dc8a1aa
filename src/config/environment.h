// Token kinds, application environments and the base URL a request or a sign-in goes to. Every
// lookup reads the environment and the credentials file again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::config {

// True when `token`, trimmed, starts with the gateway key prefix (letter case counts).
bool IsGatewayToken(const std::string& token);

// The credential headers a token is sent as: a gateway key as NuvoToken, any other token as
// AppKey. At most one field is set.
struct TokenAuth {
  std::string NuvoToken;
  std::string AppKey;
};

// `token`, trimmed, in the field its kind calls for; both fields empty for a blank token.
TokenAuth AuthFromToken(const std::string& token);

// The application environment in effect: the configured one (see LoadAppEnv), or "prod" when
// none is configured or the credentials file cannot be read. Never empty.
std::string ResolveAppEnv();

// `url` without surrounding white space and trailing "/"s: the form a base URL is used in.
std::string trimBaseURL(std::string_view url);

// One candidate endpoint for `login`: the environment it stands for and its base URL.
struct LoginTarget {
  std::string Env;
  std::string BaseURL;
};

// The endpoints `login` tries, in order; never empty. An explicit base (trimmed, non-empty)
// is the only one, its environment guessed from the URL's markers, else ResolveAppEnv();
// otherwise prod, then test, each with the default base URL for `token`'s kind.
std::vector<LoginTarget> LoginTargets(const std::string& explicitBase, const std::string& token);

// The base URL requests go to: `explicitBase` trimmed when non-empty, else the default native
// (app token) or gateway (gateway key) base URL of ResolveAppEnv()'s environment.
std::string EffectiveBaseURL(const std::string& explicitBase, const std::string& token);

// The request path of an endpoint: "/api/v1/" + `relative` without surrounding white space and
// without one leading "/". Requests go to the base URL followed by this path.
std::string APIRelativePath(const std::string& relative);

}  // namespace vx::config
