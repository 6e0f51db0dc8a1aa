// Invocation channel detection and the per-channel names and hints.
#include "config/channel.h"

#include <filesystem>

#include "base/env.h"
#include "base/fs.h"
#include "base/variables.h"
#include "config/agents.h"
#include "config/credentials.h"
#include "text/slash_path.h"
#include "text/strings.h"

namespace vx::config {

namespace {

bool nonBlank(const char* name) { return !text::trim(getEnv(name)).empty(); }

// The command name users of channel `ch` type; "vx" for "cc" and for no channel.
std::string CommandNameForChannel(const std::string& ch) {
  const Agent* agent = agentForChannel(ch);
  return agent ? agent->command : "vx";
}

// The channel an alias names (trimmed, any letter case); empty for anything else.
std::string parseInvocationChannel(const std::string& raw) {
  const Agent* agent = agentForChannelAlias(raw);
  return agent ? agent->channel : "";
}

// The agent channel file, kept beside the credentials file.
Result<std::string> AgentChannelFile() {
  auto credentials = CredentialsFile();
  if (!credentials) return credentials;
  return utf8FromPath(pathFromUtf8(*credentials).parent_path() / "agent");
}

// The channel the installer recorded; empty when the file is missing, unreadable or names none.
std::string loadInstalledAgentChannel() {
  auto path = AgentChannelFile();
  if (!path) return "";
  auto content = readFileIfExists(*path);
  if (!content || !*content) return "";
  return parseInvocationChannel(**content);
}

}  // namespace

std::string DetectInvocationChannel() {
  if (std::string ch = parseInvocationChannel(getEnv(env::kAgent)); !ch.empty()) return ch;
  for (const Agent& agent : agents()) {
    for (const std::string& variable : agent.hostVariables) {
      if (nonBlank(variable.c_str())) return agent.channel;
    }
  }
  return loadInstalledAgentChannel();
}

std::string invocationCommandName(const std::string& argv0) {
  if (!nonBlank(env::kAgent)) {
    std::string file(text::lastPathElement(argv0));
    if (text::toLower(file).ends_with(".exe")) file.resize(file.size() - 4);
    if (const Agent* agent = agentForCommand(file, platformNameCase())) return agent->command;
  }
  return CommandNameForChannel(DetectInvocationChannel());
}

std::string hostTaskId(const std::string& commandName) {
  for (const Agent* agent :
       {agentForCommand(commandName, NameCase::Exact), agentForChannel(DetectInvocationChannel())}) {
    if (agent && !agent->taskIdVariable.empty()) return getEnv(agent->taskIdVariable.c_str());
  }
  return "";
}

std::string AuthNotConfiguredHint(const std::string& ch) {
  if (ch == "cc") {
    return "  请打开 Nuvo 设置页，在「第三方插件」里的 Space 卡片点击「安装/更新授权」按钮，然后重试。"
           "不要让用户执行命令行登录。";
  }
  if (const Agent* agent = agentForChannel(ch)) {
    return "  请尝试安装或更新 " + agent->npmPackage + "，然后执行: " + agent->command + " login <token>";
  }
  return "  如果你是在 Nuvo 中使用 Space 连接器，请打开设置页，在「第三方插件」里的 Space "
         "卡片点击「安装/更新授权」按钮，"
         "然后重试。仅本地手动使用 vx CLI 时才执行: vx login <token>";
}

}  // namespace vx::config
