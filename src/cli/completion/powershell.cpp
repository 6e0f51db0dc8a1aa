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
    $firstArgWords = @{
!FIRST_ARG_WORDS!
    }
    # Words for every argument.
    $argWords = @{
!ARG_WORDS!
    }
    $flags = @{
!FLAGS!
    }
    # Flags that take a value, and of those the ones whose values are local file names.
    $valueFlags = @{
!VALUE_FLAGS!
    }
    $fileFlags = @{
!FILE_FLAGS!
    }
    # The fixed choices of a flag's value, by command path and flag word.
    $flagChoices = @{
!FLAG_CHOICES!
    }
    # Commands whose arguments are local file names.
    $fileArgs = @(
!FILE_ARGS!
    )

    # The command path reached by the words before the cursor: flag words are skipped with
    # their values, the first word that is not a subcommand is an argument.
    $words = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.Extent.Text })
    $cmdpath = !NAME!
    $nargs = 0
    $dashdash = $false
    $expectValue = $false
    $valueFlag = ''
    for ($i = 1; $i -lt $words.Count; $i++) {
        $word = $words[$i]
        if ($expectValue) { $expectValue = $false; continue }
        if ($dashdash) { $nargs++; continue }
        if ($word -eq '--') { $dashdash = $true; continue }
        if ($word -eq '-') { $nargs++; continue }
        if ($word.StartsWith('-')) {
            if (-not $word.Contains('=') -and $valueFlags.ContainsKey($cmdpath) -and ($valueFlags[$cmdpath] -ccontains $word)) {
                $expectValue = $true
                $valueFlag = $word
            }
            continue
        }
        if ($nargs -eq 0 -and $subcommands.ContainsKey($cmdpath) -and @($subcommands[$cmdpath] | Where-Object { $_.n -ceq $word }).Count -gt 0) {
            $cmdpath = "$cmdpath $word"
            continue
        }
        $nargs++
    }
    # Local file names: no results, so PowerShell offers paths.
    $candidates = @()
    if ($expectValue) {
        if ($fileFlags.ContainsKey($cmdpath) -and ($fileFlags[$cmdpath] -ccontains $valueFlag)) { return }
        if ($flagChoices.ContainsKey("$cmdpath $valueFlag")) { $candidates = $flagChoices["$cmdpath $valueFlag"] }
    } elseif ($wordToComplete.StartsWith('-') -and -not $dashdash) {
        if ($flags.ContainsKey($cmdpath)) { $candidates = $flags[$cmdpath] }
    } elseif ($nargs -eq 0 -and -not $dashdash -and $subcommands.ContainsKey($cmdpath)) {
        $candidates = $subcommands[$cmdpath]
    } elseif ($nargs -eq 0 -and -not $dashdash -and $firstArgWords.ContainsKey($cmdpath)) {
        $candidates = $firstArgWords[$cmdpath]
    } elseif ($argWords.ContainsKey($cmdpath)) {
        $candidates = $argWords[$cmdpath]
    } elseif ($fileArgs -ccontains $cmdpath) {
        return
    }
    $results = @(foreach ($c in $candidates) {
        if ($c.n.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {
            [System.Management.Automation.CompletionResult]::new($c.n, $c.n, 'ParameterValue', $c.d)
        }
    })
    # With no results PowerShell would offer paths; an empty string stops it.
    if ($results.Count -eq 0) { return '' }
    $results
}
)";

// Single quotes for PowerShell: every kind of single quote mark inside is doubled, because
// PowerShell also ends a single-quoted string at the typographic ones.
std::string psQuote(const std::string& s) {
  // Works on bytes, not characters. "it's" becomes 'it''s', and a typographic quote, which is
  // three bytes in UTF-8, is copied twice as a whole. Other text, including $ and backslashes,
  // needs no change because PowerShell expands nothing in single quotes.
  std::string out = "'";
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      out += "''";
    } else if (s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() &&
               static_cast<unsigned char>(s[i + 2]) >= 0x98 && static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
      // The bytes E2 80 98 to E2 80 9B are the four typographic single quotes, U+2018 to U+201B.
      // The cast in the test matters where char is signed, since such bytes would then compare as
      // negative. The length test leaves a sequence cut off at the end of the string to be copied
      // byte by byte.
      out += s.substr(i, 3) + s.substr(i, 3);
      // Together with the loop's own increment this moves past all three bytes, so the second and
      // third are not copied again.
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
  // An empty candidate list still gives a valid entry, an empty array, which offers nothing for
  // that path.
  std::string s = "        " + psQuote(path) + " = @(\n";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    // The d field must not be empty, because the script passes it as the tooltip of a
    // CompletionResult, whose constructor rejects an empty string. The word is therefore used when
    // there is no help. The last element gets no comma, since PowerShell does not accept an array
    // that ends in one.
    s += "            @{ n = " + psQuote(c.word) +
         "; d = " + psQuote(descriptions && !c.help.empty() ? c.help : c.word) + " }" +
         (i + 1 < candidates.size() ? ",\n" : "\n");
  }
  return s + "        )\n";
}

// One hash-table entry of plain words: "'vx read file' = @('--offset', '-o')".
std::string wordsEntry(const std::string& path, const std::vector<std::string>& words) {
  // Each word is quoted by itself, unlike in the bash script, because -ccontains compares whole
  // array elements. The @( ) keeps a single word an array too.
  std::vector<std::string> quoted;
  for (const std::string& w : words) quoted.push_back(psQuote(w));
  return "        " + psQuote(path) + " = @(" + text::join(quoted, ", ") + ")\n";
}

// Words without help, as candidates.
std::vector<Candidate> plainCandidates(const std::vector<std::string>& words) {
  // The empty help makes candidateEntry use the word as its own description, so these lists can
  // share the n and d form that the script's result loop reads.
  std::vector<Candidate> candidates;
  for (const std::string& w : words) candidates.push_back({w, ""});
  return candidates;
}

}  // namespace

// Collects the entries of each table in one pass and fills them into the script block. The block
// starts $cmdpath at the root's name and appends each subcommand after one space, so the keys
// written here must be spelled the same way. No identifier is derived from the name, as the script
// defines no named functions.
std::string powershellScript(const Command& root, bool descriptions) {
  const std::string name = root.name();
  std::string subcommands, firstArgWords, argWords, flags, valueFlags, fileFlags, choiceFlags, fileArgs;
  for (const CompletionPath& path : completionTable(root)) {
    // Paths without subcommands can be omitted because the script checks ContainsKey before it
    // reads the table. The missing key is also what sends it on to the first-argument words.
    if (!path.subcommands.empty()) subcommands += candidateEntry(path.path, path.subcommands, descriptions);
    if (!path.firstArgWords.empty()) {
      firstArgWords += candidateEntry(path.path, path.firstArgWords, descriptions);
    }
    // There is no help text for these words, so descriptions is passed as false whatever the
    // caller asked for.
    if (!path.argWords.empty()) argWords += candidateEntry(path.path, plainCandidates(path.argWords), false);
    // Written for every path, even one without flags, whose entry is then an empty array.
    flags += candidateEntry(path.path, flagCandidates(path), descriptions);
    // Holds the flags after which the script skips a word, those with file values included. It is
    // a table of bare words because it is only searched, never offered as candidates.
    if (const std::vector<std::string> values = flagWords(path, true, false); !values.empty()) {
      valueFlags += wordsEntry(path.path, values);
    }
    // The subset of the value flags for which the script returns nothing, which makes PowerShell
    // offer paths. A value flag missing here gets its fixed choices, or an empty string that stops
    // the path completion.
    if (const std::vector<std::string> files = flagWords(path, true, true); !files.empty()) {
      fileFlags += wordsEntry(path.path, files);
    }
    // Keyed by path and flag word together, as in "vx read --mode", which is the string the script
    // forms from $cmdpath and $valueFlag.
    for (const auto& [flag, choices] : flagChoices(path)) {
      choiceFlags += candidateEntry(path.path + " " + flag, plainCandidates(choices), false);
    }
    // $fileArgs is an array, not a hash table, so an entry is just the quoted path. Inside @( ) a
    // newline separates the elements and no commas are needed.
    if (path.fileArgs) fileArgs += "        " + psQuote(path.path) + "\n";
  }
  // Each table marker takes its newline with it, since the entries end in their own; an empty
  // table then leaves a valid empty @{ } or @( ). !NAME! supplies both the command to register for
  // and the starting value of $cmdpath.
  return fillTemplate(kScript, {{"!HEADER!\n", header("powershell", name)},
                                {"!SUBCOMMANDS!\n", subcommands},
                                {"!FIRST_ARG_WORDS!\n", firstArgWords},
                                {"!ARG_WORDS!\n", argWords},
                                {"!FLAGS!\n", flags},
                                {"!VALUE_FLAGS!\n", valueFlags},
                                {"!FILE_FLAGS!\n", fileFlags},
                                {"!FLAG_CHOICES!\n", choiceFlags},
                                {"!FILE_ARGS!\n", fileArgs},
                                {"!NAME!", psQuote(name)}});
}

}  // namespace vx::cli::completion
