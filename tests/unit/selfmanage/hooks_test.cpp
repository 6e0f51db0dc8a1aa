// Hook registration: template, built-in entries, merging with other tools' settings, failures.
#include "selfmanage/hooks.h"

#include <filesystem>
#include <map>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_vx.h"
#include "selfmanage/hook_command.h"
#include "text/strings.h"

namespace vx::selfmanage {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// `text` as it stands inside a JSON string: a Windows path's backslashes doubled.
std::string inJsonString(const std::string& text) {
  // `dump` escapes the text and puts it in double quotes, and `substr` drops just those two: C:\a
  // is dumped as "C:\\a" and returned as C:\\a.
  const std::string quoted = nlohmann::json(text).dump();
  return quoted.substr(1, quoted.size() - 2);
}

// GoogleTest builds a new fixture for each test, so every test has a temporary folder of its own
// and may reassign `skill` or `settings` without touching the others.
class RegisterClaudeHooksTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and the paths below are built from
  // this folder, `hookInJson` in turn from `hookCmd`. Moving one above what it uses would read an
  // object not yet constructed.
  TempDir dir;
  std::string skill = test::nativePath(dir.path() / "skills/vx");
  std::string hookCmd = test::nativePath(skill + "/hooks/run-hook.cmd");
  // The script's path quoted as the host's shell reads it, as it stands in the file.
  std::string hookInJson = inJsonString(quotedHookScript(hookCmd, kHostHookShell).value());
  // Nothing creates proj/.claude in advance, so a test that registers without first writing
  // settings also checks that the folder gets made.
  std::string settings = (dir.path() / "proj/.claude/settings.json").string();

  // The file is always the one `settings` names at the start; a test that reassigns `settings` has
  // to write its file itself.
  void writeSettings(const std::string& content) const { dir.write("proj/.claude/settings.json", content); }
  // Only tests that call this have a template. In the others the skill folder holds none, and the
  // built-in entries are what gets registered.
  void writeTemplate(const std::string& content) const { dir.write("skills/vx/hooks/hooks.json", content); }

  // Registers and expects success.
  std::string registerOk() {
    // The ASSERT macros return without a value and so cannot stand in a function that returns a
    // string. EXPECT lets the function run on, and `value_or` then supplies an empty string
    // instead of reading a value that is not there.
    auto r = registerClaudeHooks(settings, skill);
    EXPECT_TRUE(r.has_value()) << r.error().message;
    return r.value_or("");
  }

  // Gives the "hooks" member without a line feed at its end. `indent` goes before every line but
  // the first, which the caller indents itself, hence the "{\n  " in front of the calls below.
  std::string builtInHooks(const std::string& indent) const {
    std::string s = R"("hooks": {
  "PreToolUse": [
    {
      "matcher": "Bash",
      "hooks": [
        {
          "type": "command",
          "command": "HOOK pre-tool-use-vx"
        }
      ]
    }
  ],
  "SessionStart": [
    {
      "hooks": [
        {
          "type": "command",
          "command": "HOOK session-start",
          "async": false
        }
      ]
    }
  ]
})";
    return text::replaceAll(text::replaceAll(s, "HOOK", hookInJson), "\n", "\n" + indent);
  }
};

TEST_F(RegisterClaudeHooksTest, NewFileWithBuiltInEntries) {
  EXPECT_EQ(registerOk(), "vx: registered hooks → " + settings);
  EXPECT_EQ(readFile(settings), "{\n  " + builtInHooks("  ") + "\n}\n");
}

// The templates fail at different depths: no JSON at all, "hooks" missing, empty or null, a
// command that is a number, an event that is no list. One bad entry is enough to drop the whole
// template, as nothing of it shows up in the result.
TEST_F(RegisterClaudeHooksTest, UnusableTemplateFallsBackToBuiltIns) {
  const char* templates[] = {
      "not json",
      "{}",
      R"({"hooks": {}})",
      R"({"hooks": null})",
      R"({"hooks": {"SessionStart": [{"hooks": [{"type": "command", "command": 7}]}]}})",
      R"({"hooks": {"SessionStart": "run"}})",
  };
  for (const char* t : templates) {
    SCOPED_TRACE(t);
    writeTemplate(t);
    // Removing the file makes each template start from nothing; otherwise the output of the round
    // before would be there to be merged. In the first round there is no file, which `fs::remove`
    // does not treat as an error.
    fs::remove(settings);
    registerOk();
    EXPECT_EQ(readFile(settings), "{\n  " + builtInHooks("  ") + "\n}\n");
  }
}

// Both spellings of the placeholder path, quoted and bare, become the quoted path of the installed
// script with the arguments kept. Of the rest of the template, "async" survives, but
// "description", "timeout" and the empty matcher do not. Events come out sorted by name and "type"
// comes before "command", whatever the order in the template.
TEST_F(RegisterClaudeHooksTest, TemplateCommandsPointAtTheHookScript) {
  writeTemplate(R"({
    "description": "ignored",
    "hooks": {
      "Stop": [{"matcher": "", "hooks": [{"type": "command", "command": "echo \"done\"", "timeout": 5}]}],
      "SessionStart": [
        {"hooks": [{"command": "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" session-start", "type": "command", "async": true}]}
      ],
      "PreToolUse": [{"hooks": [{"command": "${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd pre-tool-use-vx", "type": "command"}]}]
    }
  })");
  registerOk();
  EXPECT_EQ(readFile(settings), R"({
  "hooks": {
    "PreToolUse": [
      {
        "hooks": [
          {
            "type": "command",
            "command": ")" + hookInJson +
                                    R"( pre-tool-use-vx"
          }
        ]
      }
    ],
    "SessionStart": [
      {
        "hooks": [
          {
            "type": "command",
            "command": ")" + hookInJson +
                                    R"( session-start",
            "async": true
          }
        ]
      }
    ],
    "Stop": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "echo \"done\""
          }
        ]
      }
    ]
  }
}
)");
  // The Stop entry does not name the hook script, so it is not recognised as ours next time.
  registerOk();
  // The second registration keeps the old Stop entry as someone else's and adds the template's
  // again, making 2. The SessionStart entry runs the hook script, so it is replaced and stays at
  // 1.
  EXPECT_EQ(nlohmann::json::parse(readFile(settings))["hooks"]["Stop"].size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(readFile(settings))["hooks"]["SessionStart"].size(), 1u);
}

// vx's hooks are those running its own script, quoted as vx writes them now or not, as it wrote
// them before; another plugin's script of the same name stays, and so does every other hook of an
// entry vx's shared.
TEST_F(RegisterClaudeHooksTest, KeepsEverythingElseAndReplacesOwnEntries) {
  // RAW and QUOTED are filled in below with the bare and the quoted script path. The second
  // PreToolUse entry shares its list with another hook, so it must lose only one of the two. Stop
  // holds nothing but vx's hook, and Notification merely passes the path as an argument to another
  // program, which does not make it vx's.
  const std::string before = R"json({
  "permissions": {"deny": ["Bash(rm:*)"], "allow": ["Read"]},
  "model": "opus",
  "hooks": {
    "PreToolUse": [
      {"hooks": [{"command": "guard.sh", "timeout": 30, "type": "command"}], "matcher": "Bash", "id": "guard"},
      {"matcher": "Bash", "hooks": [{"type": "command", "command": "RAW pre-tool-use-vx"}, {"type": "command", "command": "my-guard.sh"}]},
      {"matcher": "Edit", "hooks": [{"type": "command", "command": "lint.sh"}, {"type": "command", "command": "/opt/plugin/hooks/run-hook.cmd x"}]},
      "not an entry"
    ],
    "Stop": [{"hooks": [{"type": "command", "command": "QUOTED stop"}]}],
    "SubagentStop": [{"hooks": [{"type": "command", "command": "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" stop"}]}],
    "Notification": [{"hooks": [{"type": "command", "command": "notify.sh RAW"}], "matcher": ""}],
    "Custom": "kept as it is",
    "Empty": []
  },
  "env": {"B": "2", "A": "1"}
})json";
  // The old form, and the current one with its slashes escaped as some writers do.
  writeSettings(text::replaceAll(text::replaceAll(before, "RAW", inJsonString(hookCmd)), "QUOTED",
                                 text::replaceAll(hookInJson, "/", "\\/")));
  registerOk();
  // Stop is gone because its only hook was taken out, and the empty list "Empty" goes as well. The
  // top-level keys and the events are sorted, while the keys inside "env" and "permissions" keep
  // their order. Entries put "matcher" and "hooks" first and hooks put "type" and "command" first,
  // with other keys such as "id" and "timeout" after them. vx's new entry goes to the end of its
  // list, behind even the string that is no entry.
  const std::string want = R"json({
  "env": {
    "B": "2",
    "A": "1"
  },
  "hooks": {
    "Custom": "kept as it is",
    "Notification": [
      {
        "matcher": "",
        "hooks": [
          {
            "type": "command",
            "command": "notify.sh RAW"
          }
        ]
      }
    ],
    "PreToolUse": [
      {
        "matcher": "Bash",
        "hooks": [
          {
            "type": "command",
            "command": "guard.sh",
            "timeout": 30
          }
        ],
        "id": "guard"
      },
      {
        "matcher": "Bash",
        "hooks": [
          {
            "type": "command",
            "command": "my-guard.sh"
          }
        ]
      },
      {
        "matcher": "Edit",
        "hooks": [
          {
            "type": "command",
            "command": "lint.sh"
          },
          {
            "type": "command",
            "command": "/opt/plugin/hooks/run-hook.cmd x"
          }
        ]
      },
      "not an entry",
      {
        "matcher": "Bash",
        "hooks": [
          {
            "type": "command",
            "command": "HOOK pre-tool-use-vx"
          }
        ]
      }
    ],
    "SessionStart": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "HOOK session-start",
            "async": false
          }
        ]
      }
    ],
    "SubagentStop": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "\"${CLAUDE_PLUGIN_ROOT}/hooks/run-hook.cmd\" stop"
          }
        ]
      }
    ]
  },
  "model": "opus",
  "permissions": {
    "deny": [
      "Bash(rm:*)"
    ],
    "allow": [
      "Read"
    ]
  }
}
)json";
  EXPECT_EQ(readFile(settings),
            text::replaceAll(text::replaceAll(want, "HOOK", hookInJson), "RAW", inJsonString(hookCmd)));
  // Registering again must find the entry just written, take it out and put it back in the same
  // place. If its own quoting were not recognised, the list would grow with each run.
  const std::string first = readFile(settings);
  registerOk();
  EXPECT_EQ(readFile(settings), first);
}

// A file holding null is valid JSON and is treated like an empty object, unlike an empty file or
// an array, both of which are refused below.
TEST_F(RegisterClaudeHooksTest, NullDocumentIsEmpty) {
  writeSettings("null");
  registerOk();
  EXPECT_EQ(readFile(settings), "{\n  " + builtInHooks("  ") + "\n}\n");
}

// A settings object whose value under "deep" makes the document `depth` levels deep.
std::string nested(int depth) {
  // The object itself is the first level and the brackets supply the other depth - 1: nested(3)
  // gives {"deep": [[]]}. A depth of 101 is therefore the smallest that goes over the limit of
  // 100.
  return R"({"deep": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST_F(RegisterClaudeHooksTest, RefusesWhatItCannotMergeAndWritesNothing) {
  struct Case {
    const char* name;
    std::string content;
    std::string wantPrefix;
  };
  // An event that vx registers for has to be a list, or there is nothing to append to; compare
  // "Custom" above, which vx does not use and which may hold a plain string. The two nesting cases
  // must give the same message, one level over the limit as well as a thousand times over it.
  const Case cases[] = {
      {"EmptyFile", "", "parse " + settings + ": [json.exception.parse_error.101]"},
      {"Truncated", "{\"model\": ", "parse " + settings + ": [json.exception.parse_error.101]"},
      {"Array", "[]", "parse " + settings + ": json: cannot unmarshal array into a settings object"},
      {"HooksNotAnObject", R"({"hooks": ["x"]})", "parse " + settings + ": \"hooks\" is not an object"},
      {"OwnEventNotAList", R"({"hooks": {"PreToolUse": {"matcher": "Bash"}}})",
       "parse " + settings + ": hooks event \"PreToolUse\" is not a list"},
      {"NestedTooDeep", nested(101), "parse " + settings + ": nested deeper than 100 levels"},
      {"NestedFarTooDeep", nested(100000), "parse " + settings + ": nested deeper than 100 levels"},
      // Readers take the last copy; editing the first would change nothing they see.
      {"HooksTwice", R"({"hooks": {"Stop": []}, "model": "opus", "hooks": {}})",
       "parse " + settings +
           ": \"hooks\" is given more than once (readers use the last one); keep one and run again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.content);
    auto r = registerClaudeHooks(settings, skill);
    ASSERT_FALSE(r.has_value());
    // Only the beginning is compared, because for malformed JSON the library adds its own
    // description after the error number.
    EXPECT_TRUE(r.error().message.starts_with(c.wantPrefix)) << r.error().message;
    // The text must be the same byte for byte: even a rewrite with equal meaning would count as a
    // change to a file that was refused.
    EXPECT_EQ(readFile(settings), c.content);
  }
}

TEST_F(RegisterClaudeHooksTest, AScriptPathNoCommandCanCarryWritesNothing) {
  // The folder is never created. Its path is enough for the refusal, since that path would have to
  // stand in the command.
  skill = test::nativePath(dir.path() / "line\nbreak/vx");
  auto r = registerClaudeHooks(settings, skill);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message.starts_with("the hook script's path \"")) << r.error().message;
  EXPECT_TRUE(
      r.error().message.ends_with("cannot be written safely in a hook command (it holds a line break)"))
      << r.error().message;
  EXPECT_FALSE(fs::exists(settings));
}

// Taking vx's hooks out of a file leaves every other hook, and a file holding none of vx's is
// not rewritten at all.
TEST_F(RegisterClaudeHooksTest, UnregisterTakesOutOnlyVxsHooks) {
  // The result false means that no hook of vx's was found, and a missing file counts as that, not
  // as an error. Taking hooks out must not create the file either.
  EXPECT_EQ(unregisterClaudeHooks(settings, skill), false);  // no file
  EXPECT_FALSE(fs::exists(settings));

  // The odd spacing is deliberate: any rewrite would lay the text out afresh, so equal text shows
  // that the file was left alone. The script has the name of vx's but lies in another folder.
  const std::string foreign =
      R"({"model":"opus",  "hooks": {"Stop": [{"hooks": [{"command": "/opt/p/hooks/run-hook.cmd"}]}]}})";
  writeSettings(foreign);
  EXPECT_EQ(unregisterClaudeHooks(settings, skill), false);
  EXPECT_EQ(readFile(settings), foreign);

  writeSettings(R"({"model": "opus"})");
  registerOk();
  // Once the last hook is gone, the events and "hooks" itself disappear too, so the file holds
  // only what was there before registering.
  EXPECT_EQ(unregisterClaudeHooks(settings, skill), true);
  EXPECT_EQ(readFile(settings), "{\n  \"model\": \"opus\"\n}\n");

  // This hook has the same event and matcher as vx's built-in one, so neither can tell them apart;
  // only the command does. The comparison is between parsed documents because registering has
  // changed the layout.
  writeSettings(
      R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "my-guard.sh"}]}]}})");
  registerOk();
  EXPECT_EQ(unregisterClaudeHooks(settings, skill), true);
  EXPECT_EQ(
      nlohmann::json::parse(readFile(settings)),
      nlohmann::json::parse(
          R"({"hooks": {"PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "my-guard.sh"}]}]}})"));

  // The repeated key is refused here just as when registering, although neither copy holds a hook
  // that could be taken out.
  writeSettings(R"({"hooks": [], "hooks": {}})");
  auto twice = unregisterClaudeHooks(settings, skill);
  ASSERT_FALSE(twice.has_value());
  EXPECT_NE(twice.error().message.find("\"hooks\" is given more than once"), std::string::npos);
}

TEST_F(RegisterClaudeHooksTest, UnreadableSettingsAreNotOverwritten) {
  fs::create_directories(settings);  // there, but not readable as a file
  auto r = registerClaudeHooks(settings, skill);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "read " + settings + ": Is a directory");
  EXPECT_TRUE(fs::is_empty(settings));
}

TEST_F(RegisterClaudeHooksTest, FolderThatCannotBeMade) {
  dir.write("blocked", "a file where a folder should be");
  // A folder is needed below "blocked", which is a plain file. The error names that path and not
  // the settings folder, so the user sees which part is in the way.
  settings = (dir.path() / "blocked/.claude/settings.json").string();
  auto r = registerClaudeHooks(settings, skill);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "mkdir " + (dir.path() / "blocked").string() + ": Not a directory");
}

TEST_F(RegisterClaudeHooksTest, ReplacesTheFileKeepingModeAndLinks) {
#ifndef _WIN32  // Windows keeps no mode bits
  // A new file gets 0666 less the mask, so 022 gives the 0644 expected below whatever mask the
  // tests were started with. The mask belongs to the whole process and is put back afterwards; the
  // checks in between are EXPECTs, which do not return early and skip that.
  const mode_t oldMask = ::umask(022);
  registerOk();
  EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0644));

  // The mode now differs from the one a new file would get, so a replacement that did not copy it
  // from the old file would show up as 0644.
  fs::permissions(settings, fs::perms(0600));
  registerOk();
  EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0600));
  ::umask(oldMask);
#endif

  // A settings file kept elsewhere and linked in stays where its owner keeps it.
  const fs::path real = dir.write("dotfiles/settings.json", R"({"model": "opus"})");
  // `create_symlink` fails if its path already exists, so the file of the part above has to go
  // first. On Windows that part is left out and the folder does not exist yet, hence the call
  // after this one.
  fs::remove(settings);
  fs::create_directories(fs::path(settings).parent_path());
  VX_SKIP_WITHOUT_SYMBOLIC_LINKS();
  fs::create_symlink(real, settings);
  registerOk();
  // Renaming a new file over the link would leave a regular file here and the linked one
  // unchanged. The checks on `real` show that the write went through to the target and kept its
  // other settings.
  EXPECT_TRUE(fs::is_symlink(settings));
  EXPECT_EQ(nlohmann::json::parse(readFile(real))["model"], "opus");
  EXPECT_TRUE(nlohmann::json::parse(readFile(real)).contains("hooks"));
  // No temporary file is left beside either.
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
  // The one entry allowed in this folder is the link itself, as the only one in the target's
  // folder is the real file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "proj/.claude"), fs::directory_iterator()), 1);
}

TEST_F(RegisterClaudeHooksTest, RemovesLeftoversOfKilledWrites) {
  writeSettings(R"({"model": "opus"})");
  // The leftover lies beside the settings under a name made from theirs. It must be deleted, not
  // read: its content is cut off in the middle of a string.
  dir.write("proj/.claude/.settings.json.tmp-Ab12Cd", R"({"model": "half written)");
  registerOk();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "proj/.claude"), fs::directory_iterator()), 1);
}

// Numbers of other tools pass through as written: no rounding, no reformatting, at any depth
// and inside other tools' hook entries too.
TEST_F(RegisterClaudeHooksTest, NumbersKeepTheirText) {
  // Each of these would change if it went through a number type: the first two do not fit in 64
  // bits, 18446744073709551615 fits only unsigned, and "1.50", "1E+2" and "-0.0" have a spelling
  // that a formatter need not give back.
  const char* numbers[] = {"123456789012345678901234567890",
                           "-123456789012345678901234567890",
                           "18446744073709551615",
                           "-9223372036854775808",
                           "1.50",
                           "1E+2",
                           "1e-7",
                           "-0",
                           "-0.0",
                           "0.1000000000000000055511151231257827"};
  std::string list;
  for (const char* n : numbers) list += std::string(list.empty() ? "" : ", ") + n;
  // The same list goes in three places: at the top level, two objects deep and inside a hook of
  // another tool. That is where the count of 3 expected for each number comes from.
  writeSettings(R"({"top": [)" + list + R"(], "nested": {"a": {"b": [)" + list +
                R"(]}}, "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "x", "timeout": [)" +
                list + "]}]}]}}");
  registerOk();
  // Each element of a list is written on a line of its own.
  std::map<std::string, int> lines;
  for (std::string line : text::split(readFile(settings), '\n')) {
    line = text::trim(line);
    // All elements but the last of a list are followed by a comma. Without dropping it, the last
    // number would be counted under a different text from the others.
    if (line.ends_with(',')) line.pop_back();
    ++lines[line];
  }
  // Looking up a number that was rewritten adds it to the map with a count of 0, so the failure
  // reports that count and the whole file instead of throwing.
  for (const char* n : numbers) EXPECT_EQ(lines[n], 3) << n << "\n" << readFile(settings);
}

// Two hundred thousand keys take a second or two now; looking each one up among the keys before
// it took many minutes, which ctest's time-out would catch.
TEST_F(RegisterClaudeHooksTest, ManyKeysAreAllKept) {
  constexpr int kKeys = 100000;
  std::string doc = "{";
  // Every key ends with a comma, as "hooks" always follows; the keys of the hook below start with
  // one instead, since they come after "command".
  for (int i = 0; i < kKeys; ++i) doc += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  doc += R"("hooks": {"Stop": [{"hooks": [{"type": "command", "command": "x")";
  for (int i = 0; i < kKeys; ++i) doc += ", \"h" + std::to_string(i) + "\": 0";
  doc += "}]}]}}";
  writeSettings(doc);
  registerOk();
  const nlohmann::json written = nlohmann::json::parse(readFile(settings));
  // One more than the keys generated, for "hooks" itself.
  EXPECT_EQ(written.size(), static_cast<size_t>(kKeys) + 1);
  // Two more here, for "type" and "command". The built-in entries do not use Stop, so its first
  // entry is still the one written above.
  EXPECT_EQ(written["hooks"]["Stop"][0]["hooks"][0].size(), static_cast<size_t>(kKeys) + 2);
}

}  // namespace
}  // namespace vx::selfmanage
