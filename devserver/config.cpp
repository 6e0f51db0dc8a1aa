// Command line and config file of vx-devserver.
#include "config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <set>
#include <string_view>

#include <fmt/format.h>

namespace dev::config {

namespace {

using nlohmann::json;

// Turns the command line, and the JSON file it may name, into one checked Options value.
// parseArgs() drives the work: it reads the flags, loads the file through loadConfigFile() and
// parseConfig(), adds the tokens given as flags, and hands the merged users and spaces to
// validate(). The parsers of single entries check only shape and type, while rules that span
// entries wait for validate(). Failures travel up as text, with the outer levels adding where the
// problem lies, and the first one ends the parsing.
std::expected<std::vector<std::string>, std::string> stringList(const json& obj, const char* key,
                                                                const std::string& where) {
  std::vector<std::string> out;
  // Only an absent key counts as an empty list. A key set to null is present and not an array, so
  // it fails below.
  if (!obj.contains(key)) return out;
  const json& v = obj.at(key);
  if (!v.is_array())
    return std::unexpected(fmt::format("{}: \"{}\" must be an array of strings", where, key));
  for (const json& e : v) {
    if (!e.is_string())
      return std::unexpected(fmt::format("{}: \"{}\" must be an array of strings", where, key));
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::expected<std::string, std::string> requiredString(const json& obj, const char* key,
                                                       const std::string& where) {
  // The order of the tests matters: at() throws on an absent key and get() throws on a value that
  // is not a string, so each test guards the next.
  if (!obj.contains(key) || !obj.at(key).is_string() || obj.at(key).get<std::string>().empty()) {
    return std::unexpected(fmt::format("{}: \"{}\" must be a non-empty string", where, key));
  }
  return obj.at(key).get<std::string>();
}

// Reads one entry of `users`. The index goes into every message, because the name may be the very
// thing that is missing: the first entry without one gives `users[0]: "name" must be a non-empty
// string`.
std::expected<User, std::string> parseUser(const json& u, size_t index) {
  const std::string where = fmt::format("users[{}]", index);
  if (!u.is_object()) return std::unexpected(where + ": must be an object");
  User user;
  auto name = requiredString(u, "name", where);
  if (!name) return std::unexpected(name.error());
  user.name = *name;
  auto app = stringList(u, "app_tokens", where);
  if (!app) return std::unexpected(app.error());
  auto gw = stringList(u, "gateway_keys", where);
  if (!gw) return std::unexpected(gw.error());
  user.appTokens = *app;
  user.gatewayKeys = *gw;
  return user;
}

// Reads one entry of `spaces`; `public` and `members` may be left out. Whether the owner and
// members exist, and whether a role is a known one, is left to validate(), since users can still
// be added from the command line after this runs.
std::expected<SpaceDef, std::string> parseSpace(const json& s, size_t index) {
  const std::string where = fmt::format("spaces[{}]", index);
  if (!s.is_object()) return std::unexpected(where + ": must be an object");
  SpaceDef space;
  auto name = requiredString(s, "name", where);
  if (!name) return std::unexpected(name.error());
  auto owner = requiredString(s, "owner", where);
  if (!owner) return std::unexpected(owner.error());
  space.name = *name;
  space.owner = *owner;
  if (s.contains("public")) {
    if (!s.at("public").is_boolean()) return std::unexpected(where + ": \"public\" must be a boolean");
    space.isPublic = s.at("public").get<bool>();
  }
  if (s.contains("members")) {
    if (!s.at("members").is_array()) return std::unexpected(where + ": \"members\" must be an array");
    for (size_t i = 0; i < s.at("members").size(); ++i) {
      const json& m = s.at("members").at(i);
      // Extends the position for nested entries, so a bad third member of the first space is
      // reported at `spaces[0].members[2]`.
      const std::string mwhere = fmt::format("{}.members[{}]", where, i);
      if (!m.is_object()) return std::unexpected(mwhere + ": must be an object");
      auto user = requiredString(m, "user", mwhere);
      if (!user) return std::unexpected(user.error());
      auto role = requiredString(m, "role", mwhere);
      if (!role) return std::unexpected(role.error());
      space.members.push_back({*user, *role});
    }
  }
  return space;
}

// Finds the user or appends an empty one. The reference points into config.users, so it must not
// be kept across another push_back to that vector.
User& userNamed(Config& config, const std::string& name) {
  auto it =
      std::find_if(config.users.begin(), config.users.end(), [&](const User& u) { return u.name == name; });
  if (it != config.users.end()) return *it;
  config.users.push_back(User{name, {}, {}});
  return config.users.back();
}

std::expected<Config, std::string> loadConfigFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) return std::unexpected(fmt::format("cannot open config file {}", file));
  // The arguments mean no callback and no exceptions: broken JSON comes back as a discarded value,
  // which the next line turns into a message.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) return std::unexpected(fmt::format("config file {} is not valid JSON", file));
  auto config = parseConfig(doc);
  if (!config) return std::unexpected(fmt::format("config file {}: {}", file, config.error()));
  return config;
}

std::expected<void, std::string> parseListen(const std::string& value, Options& options) {
  // Splitting at the last colon leaves earlier colons to the host, so "[::1]:8080" gives "[::1]"
  // and 8080. A missing host (":8080") is refused.
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return std::unexpected(fmt::format("--listen wants HOST:PORT, got \"{}\"", value));
  }
  int port = -1;
  const char* begin = value.data() + colon + 1;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(begin, end, port);
  // from_chars stops at the first character it cannot use, so ptr != end catches "80x", and an
  // empty port sets ec. Port 0 is allowed, as the usage text promises. The options are written
  // only after this check.
  if (ec != std::errc() || ptr != end || port < 0 || port > 65535) {
    return std::unexpected(fmt::format("--listen: bad port in \"{}\"", value));
  }
  options.host = value.substr(0, colon);
  options.port = port;
  return {};
}

// A size in bytes, with an optional K, M or G suffix (powers of 1024).
std::expected<void, std::string> parseMaxBody(const std::string& value, Options& options) {
  // Reads the digits, then at most one unit letter of either case. For "2G" the number is 2 and
  // the letter has position 2 in "KMG", so the shift is 10 * 3 = 30 and the result 2147483648.
  size_t number = 0;
  const char* begin = value.data();
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(begin, end, number);
  int shift = 0;
  if (ptr != end && ptr + 1 == end) {
    const std::string_view units = "KMG";
    const size_t unit = units.find(static_cast<char>(std::toupper(static_cast<unsigned char>(*ptr))));
    if (unit != std::string_view::npos) {
      shift = 10 * static_cast<int>(unit + 1);
      ++ptr;
    }
  }
  // A longer or unknown suffix leaves ptr short of end, and a lone "K" has already set ec.
  // Comparing with SIZE_MAX >> shift before shifting refuses sizes whose high bits would be lost.
  if (ec != std::errc() || ptr != end || number == 0 || number > (SIZE_MAX >> shift)) {
    return std::unexpected(
        fmt::format("--max-body wants a positive size such as 512M or 2G, got \"{}\"", value));
  }
  options.maxBody = number << shift;
  return {};
}

}  // namespace

// The defaults are typed out in this text, so a change to the constants in the header or to the
// user name "dev" in parseArgs() has to be repeated here.
std::string usage() {
  return "usage: vx-devserver [flags]\n"
         "\n"
         "A local stand-in for the vx tools service. Spaces are folders below --data.\n"
         "\n"
         "flags:\n"
         "  --listen HOST:PORT    address to listen on (default 127.0.0.1:8765; port 0 picks a free one)\n"
         "  --data DIR            folder holding one folder per space (default ./vx-devserver-data)\n"
         "  --config FILE         JSON file with users, tokens and spaces (see vx-devserver(1))\n"
         "  --user NAME           user that --app-token and --gateway-key belong to (default dev)\n"
         "  --app-token TOKEN     accept TOKEN in the Apptoken header (repeatable)\n"
         "  --gateway-key KEY     accept KEY (starting with nv-) in the Nuvo-Token header (repeatable)\n"
         "  --max-body SIZE       largest request body taken, after decompression; K, M, G suffixes\n"
         "                        (default 2G)\n"
         "  --ask-update          answer every request with X-VX-CLI-Refresh: 1\n"
         "  --help                print this text\n";
}

// Flags may come in any order. The user name, config path and tokens are therefore only collected
// in the loop and combined after it, when the final --user and --config are known. A repeated
// single-value flag keeps its last value, while token flags add up.
std::expected<Options, std::string> parseArgs(const std::vector<std::string>& args) {
  Options options;
  std::string user = "dev", configFile;
  std::vector<std::string> appTokens, gatewayKeys;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool inlineValue = false;
    // Only the first "=" separates, so "--app-token=a=b" gives the value "a=b". The value must be
    // cut out before `flag` is shortened.
    if (size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    if (flag == "--ask-update") {
      options.askUpdate = true;
      continue;
    }
    static const std::set<std::string> kValued = {"--listen",    "--data",        "--config",  "--user",
                                                  "--app-token", "--gateway-key", "--max-body"};
    if (!kValued.contains(flag)) return std::unexpected(fmt::format("unknown flag {}", args[i]));
    if (!inlineValue) {
      if (i + 1 >= args.size()) return std::unexpected(fmt::format("flag {} needs a value", flag));
      // The next argument is taken as the value whatever it looks like, and advancing i keeps it
      // from being read as a flag itself.
      value = args[++i];
    }
    if (flag == "--listen") {
      if (auto ok = parseListen(value, options); !ok) return std::unexpected(ok.error());
    } else if (flag == "--max-body") {
      if (auto ok = parseMaxBody(value, options); !ok) return std::unexpected(ok.error());
    } else if (flag == "--data") {
      options.dataDir = value;
    } else if (flag == "--config") {
      configFile = value;
    } else if (flag == "--user") {
      user = value;
    } else if (flag == "--app-token") {
      appTokens.push_back(value);
    } else {
      gatewayKeys.push_back(value);
    }
  }
  // Help returns before the config file is opened and before validate(), so it works without any
  // token. A bad flag anywhere on the line still fails, since the loop runs to its end first.
  if (options.help) return options;

  if (!configFile.empty()) {
    auto config = loadConfigFile(configFile);
    if (!config) return std::unexpected(config.error());
    options.config = std::move(*config);
  } else {
    // Set only without a config file; with one, the spaces it declares are the ones in the result.
    options.config.openSpacesOwner = user;
  }
  // Without a config file the user is always created, because openSpacesOwner names it. With a
  // file, the user is looked up or added only when there are tokens to attach, so --user alone
  // changes nothing.
  if (!appTokens.empty() || !gatewayKeys.empty() || configFile.empty()) {
    User& u = userNamed(options.config, user);
    u.appTokens.insert(u.appTokens.end(), appTokens.begin(), appTokens.end());
    u.gatewayKeys.insert(u.gatewayKeys.end(), gatewayKeys.begin(), gatewayKeys.end());
  }
  // Validation comes last so that it sees the file's tokens and the flags' tokens together; a
  // token present in both is reported as used twice.
  if (auto ok = validate(options.config); !ok) return std::unexpected(ok.error());
  return options;
}

std::expected<Config, std::string> parseConfig(const nlohmann::json& doc) {
  if (!doc.is_object()) return std::unexpected("the top level must be an object");
  Config config;
  // Both keys are optional, but a present one must be an array before the loops below index into
  // it.
  for (const char* key : {"users", "spaces"}) {
    if (doc.contains(key) && !doc.at(key).is_array()) {
      return std::unexpected(fmt::format("\"{}\" must be an array", key));
    }
  }
  if (doc.contains("users")) {
    for (size_t i = 0; i < doc.at("users").size(); ++i) {
      auto user = parseUser(doc.at("users").at(i), i);
      if (!user) return std::unexpected(user.error());
      config.users.push_back(std::move(*user));
    }
  }
  if (doc.contains("spaces")) {
    for (size_t i = 0; i < doc.at("spaces").size(); ++i) {
      auto space = parseSpace(doc.at("spaces").at(i), i);
      if (!space) return std::unexpected(space.error());
      config.spaces.push_back(std::move(*space));
    }
  }
  return config;
}

bool isValidSpaceName(const std::string& name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden folders, and the character
  // test below leaves no room for a path separator.
  if (name.empty() || name.front() == '.' || name.size() > 255) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

std::expected<void, std::string> validate(const Config& config) {
  // One token set serves all users and both kinds of token, so a token can never point to two
  // users. User names are all gathered before the spaces are checked, since owners and members are
  // looked up among them.
  std::set<std::string> users, tokens;
  for (const User& u : config.users) {
    if (!users.insert(u.name).second)
      return std::unexpected(fmt::format("user {} is declared twice", u.name));
    for (const std::string& t : u.appTokens) {
      if (t.empty() || t.starts_with(kGatewayKeyPrefix)) {
        return std::unexpected(fmt::format("app token of {} must be non-empty and not start with \"{}\"",
                                           u.name, kGatewayKeyPrefix));
      }
      if (!tokens.insert(t).second)
        return std::unexpected(fmt::format("a token of {} is used twice", u.name));
    }
    for (const std::string& k : u.gatewayKeys) {
      // The prefix alone is not a key: "nv-" has the right start but is exactly as long as the
      // prefix, so it is refused.
      if (!k.starts_with(kGatewayKeyPrefix) || k.size() == std::string_view(kGatewayKeyPrefix).size()) {
        return std::unexpected(
            fmt::format("gateway key of {} must start with \"{}\"", u.name, kGatewayKeyPrefix));
      }
      if (!tokens.insert(k).second)
        return std::unexpected(fmt::format("a token of {} is used twice", u.name));
    }
  }
  if (tokens.empty())
    return std::unexpected("no token configured: give --app-token, --gateway-key or --config");
  std::set<std::string> spaces;
  for (const SpaceDef& s : config.spaces) {
    if (!isValidSpaceName(s.name))
      return std::unexpected(fmt::format("space name \"{}\" is not valid", s.name));
    if (!spaces.insert(s.name).second)
      return std::unexpected(fmt::format("space {} is declared twice", s.name));
    if (!users.contains(s.owner))
      return std::unexpected(fmt::format("space {}: unknown owner {}", s.name, s.owner));
    for (const Member& m : s.members) {
      if (!users.contains(m.user)) {
        return std::unexpected(fmt::format("space {}: unknown member {}", s.name, m.user));
      }
      if (m.role != "admin" && m.role != "member" && m.role != "worker") {
        return std::unexpected(
            fmt::format("space {}: role of {} must be admin, member or worker", s.name, m.user));
      }
    }
  }
  return {};
}

}  // namespace dev::config
