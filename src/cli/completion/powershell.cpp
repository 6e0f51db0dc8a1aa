// The PowerShell completion script: a template of the script block, with the completion table
// filled into its hash tables.
#include "cli/completion/shells.h"
#include "cli/completion/table.h"
#include "text/strings.h"

namespace vx::cli::completion {

namespace {

// !NAME! is the quoted program name; each table marker takes one entry per command path.
constexpr std::string_view kScript = R"(!HEADER!

Register-ArgumentCompleter -Native -CommandName !NAME! -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $subcommands = @{
!SUBCOMMANDS!
    }
    # Words for the first argument.
    $argWords = @{
!ARG_WORDS!
    }
    $flags = @{
!FLAGS!
    }
    # Flags that take a value.
    $valueFlags = @{
!VALUE_FLAGS!
    }

    # The command path reached by the words before the cursor: flag words are skipped with
    # their values, the first word that is not a subcommand is an argument.
    $words = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.Extent.Text })
    $cmdpath = !NAME!
    $nargs = 0
    $dashdash = $false
    $expectValue = $false
    for ($i = 1; $i -lt $words.Count; $i++) {
        $word = $words[$i]
        if ($expectValue) { $expectValue = $false; continue }
        if ($dashdash) { $nargs++; continue }
        if ($word -eq '--') { $dashdash = $true; continue }
        if ($word -eq '-') { $nargs++; continue }
        if ($word.StartsWith('-')) {
            if (-not $word.Contains('=') -and $valueFlags.ContainsKey($cmdpath) -and ($valueFlags[$cmdpath] -ccontains $word)) {
                $expectValue = $true
            }
            continue
        }
        if ($nargs -eq 0 -and $subcommands.ContainsKey($cmdpath) -and @($subcommands[$cmdpath] | Where-Object { $_.n -ceq $word }).Count -gt 0) {
            $cmdpath = "$cmdpath $word"
            continue
        }
        $nargs++
    }
    # Flag values and file arguments: nothing here, so PowerShell offers paths.
    if ($expectValue) { return }
    $candidates = @()
    if ($wordToComplete.StartsWith('-') -and -not $dashdash) {
        if ($flags.ContainsKey($cmdpath)) { $candidates = $flags[$cmdpath] }
    } elseif ($nargs -eq 0 -and -not $dashdash -and $subcommands.ContainsKey($cmdpath)) {
        $candidates = $subcommands[$cmdpath]
    } elseif ($nargs -eq 0 -and -not $dashdash -and $argWords.ContainsKey($cmdpath)) {
        $candidates = $argWords[$cmdpath]
    } else {
        return
    }
    foreach ($c in $candidates) {
        if ($c.n.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {
            [System.Management.Automation.CompletionResult]::new($c.n, $c.n, 'ParameterValue', $c.d)
        }
    }
}
)";

// Single quotes for PowerShell: every kind of single quote mark inside is doubled, because
// PowerShell also ends a single-quoted string at the typographic ones.
std::string psQuote(const std::string& s) {
  std::string out = "'";
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      out += "''";
    } else if (s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() &&
               static_cast<unsigned char>(s[i + 2]) >= 0x98 && static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
      out += s.substr(i, 3) + s.substr(i, 3);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out + "'";
}

// One hash-table entry: the command path and its candidates, "@{ n = word; d = description }"
// one per line (the word itself stands in for a missing or unwanted description).
std::string candidateEntry(const std::string& path, const std::vector<Candidate>& candidates,
                           bool descriptions) {
  std::string s = "        " + psQuote(path) + " = @(\n";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    s += "            @{ n = " + psQuote(c.word) +
         "; d = " + psQuote(descriptions && !c.help.empty() ? c.help : c.word) + " }" +
         (i + 1 < candidates.size() ? ",\n" : "\n");
  }
  return s + "        )\n";
}

}  // namespace

std::string powershellScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  std::string subcommands, argWords, flags, valueFlags;
  for (const CompletionPath& path : completionTable(root)) {
    if (!path.subcommands.empty()) subcommands += candidateEntry(path.path, path.subcommands, descriptions);
    if (!path.argWords.empty()) argWords += candidateEntry(path.path, path.argWords, descriptions);
    flags += candidateEntry(path.path, flagCandidates(path), descriptions);
    if (const std::vector<std::string> values = flagWords(path, true, false); !values.empty()) {
      std::vector<std::string> quoted;
      for (const std::string& v : values) quoted.push_back(psQuote(v));
      valueFlags += "        " + psQuote(path.path) + " = @(" + text::join(quoted, ", ") + ")\n";
    }
  }
  return fillTemplate(kScript, {{"!HEADER!\n", header("powershell", name)},
                                {"!SUBCOMMANDS!\n", subcommands},
                                {"!ARG_WORDS!\n", argWords},
                                {"!FLAGS!\n", flags},
                                {"!VALUE_FLAGS!\n", valueFlags},
                                {"!NAME!", psQuote(name)}});
}

}  // namespace vx::cli::completion
