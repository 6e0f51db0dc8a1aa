// The invocation channel: which agent integration runs vx, its command name and sign-in hint.
#pragma once

#include <string>

namespace vx::config {

std::string CommandNameForChannel(const std::string& ch);
std::string DetectInvocationChannel();
std::string parseInvocationChannel(const std::string& raw);
std::string loadInstalledAgentChannel();
std::string AuthNotConfiguredHint(const std::string& ch);
// The name vx shows in help, usage and version output; `argv0` is the path it was invoked as.
std::string invocationCommandName(const std::string& argv0);

}  // namespace vx::config
