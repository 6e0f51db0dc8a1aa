// Server options: listen address, data folder, users with their tokens, and spaces with their members.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dev::config {

// Tokens that start with this prefix are gateway keys and travel in Nuvo-Token;
// every other token is an app token and travels in Apptoken.
inline constexpr const char* kGatewayKeyPrefix = "nv-";
inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr int kDefaultPort = 8765;
// The largest request body taken, counted after decompression. Uploads arrive as one
// multipart body held in memory, so this leaves room for a 1 GiB batch and its framing.
inline constexpr size_t kDefaultMaxBody = size_t{2} << 30;

struct User {
  std::string name;  // also the user code the session check answers
  std::vector<std::string> appTokens;
  std::vector<std::string> gatewayKeys;
};

struct Member {
  std::string user;
  std::string role;  // "admin", "member" or "worker"
};

struct SpaceDef {
  std::string name;
  std::string owner;
  std::vector<Member> members;
  bool isPublic = false;  // reachable by every user, with the relation "other"
};

struct Config {
  std::vector<User> users;
  std::vector<SpaceDef> spaces;
  // Set when no config file is given: every space name belongs to this user and its
  // folder is made on first use, so a single-user demo needs no declarations.
  std::optional<std::string> openSpacesOwner;
};

struct Options {
  std::string host = kDefaultHost;
  int port = kDefaultPort;
  std::filesystem::path dataDir = "vx-devserver-data";
  size_t maxBody = kDefaultMaxBody;  // bytes; larger request bodies are refused unread
  bool askUpdate = false;
  bool help = false;
  Config config;
};

// The usage text printed by --help.
std::string usage();

// Parses the command line (without the program name). Flags take their value as the
// next argument or after "=". Fails with a message naming the bad flag or value.
std::expected<Options, std::string> parseArgs(const std::vector<std::string>& args);

// Reads the users and spaces of a config file (format in devserver/README.md).
std::expected<Config, std::string> parseConfig(const nlohmann::json& doc);

// Checks what parseConfig cannot see alone: every token is unique, gateway keys carry
// the prefix and app tokens do not, owners and members are known users, space names
// are valid folder names, and at least one token exists.
std::expected<void, std::string> validate(const Config& config);

// Whether `name` can be a space: one folder name of letters, digits, ".", "_" and "-",
// not starting with ".".
bool isValidSpaceName(const std::string& name);

}  // namespace dev::config
