// Search-path lookup and child processes on Windows.
#include "base/process.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/env.h"
#include "base/fs.h"
#include "base/process_env.h"
#include "base/win32.h"

namespace vx {

namespace {

// The parts of a list such as PATH or PATHEXT, empty ones left out.
std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    std::string part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A folder may be quoted in PATH, as one holding ";" must be.
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') part = part.substr(1, part.size() - 2);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Only ASCII letters change: a byte of a longer UTF-8 sequence stays as it is.
std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         upperAscii(text.substr(text.size() - suffix.size())) == upperAscii(suffix);
}

bool isBatchFile(const std::string& program) {
  return endsWithNoCase(program, ".bat") || endsWithNoCase(program, ".cmd");
}

bool isFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(pathFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// `name` as it is when it ends in one of `extensions`, else `name` with each of them: the
// system runs nothing else by such a name.
std::optional<std::string> withExecutableExtension(const std::string& name,
                                                   const std::vector<std::string>& extensions) {
  for (const std::string& ext : extensions) {
    if (endsWithNoCase(name, ext)) return isFile(name) ? std::optional(name) : std::nullopt;
  }
  for (const std::string& ext : extensions) {
    if (isFile(name + ext)) return name + ext;
  }
  return std::nullopt;
}

// Names compare without regard to case, and the system's own "=C:" entries (each drive's
// current folder) are named by what follows their first "=".
std::string variableName(const std::string& entry) { return upperAscii(entry.substr(0, entry.find('=', 1))); }

// The environment block CreateProcessW takes: the entries in the order of their names, each
// ending in a NUL, then one more.
std::wstring environmentBlock(const std::vector<std::string>& env) {
  std::vector<std::string> entries = withoutDuplicateNames(env, variableName);
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return variableName(a) < variableName(b);
  });
  std::wstring block;
  for (const std::string& entry : entries) {
    block += win32::toUtf16(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// `arg` quoted for a program whose C runtime splits its command line: in double quotes when it
// holds a blank or a quote (or is empty), a quote escaped with a backslash, and the backslashes
// before a quote or the closing quote doubled.
std::wstring quoteArgument(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// `arg` quoted for cmd, which runs a batch file: inside double quotes cmd's operators are plain
// text, and the doubled backslashes before the closing quote reach a program the batch file
// passes it to as the one backslash. A quote would end the quoting, "%" expands variables even
// inside it and a line break ends the command: nothing makes them safe, so they are refused.
Result<std::wstring> quoteForCmd(const std::string& arg) {
  if (arg.find_first_of("\"%\r\n") != std::string::npos || arg.find('\0') != std::string::npos) {
    return fail("cmd cannot pass \"" + arg +
                "\" to a batch file as it is (it holds '\"', '%' or a line break)");
  }
  std::wstring quoted = L"\"" + win32::toUtf16(arg);
  const size_t trailing = quoted.size() - 1 - quoted.find_last_not_of(L'\\');
  quoted.append(trailing, L'\\');
  quoted += L'"';
  return quoted;
}

// %ComSpec%, else cmd.exe in the system folder; never a cmd.exe of the current folder, which
// CreateProcessW would take for a bare name.
std::wstring commandProcessor() {
  if (std::string comspec = getEnv("ComSpec"); !comspec.empty()) return pathFromUtf8(comspec).native();
  wchar_t system[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  return (n > 0 && n < MAX_PATH ? std::wstring(system, n) : std::wstring(L"C:\\Windows\\System32")) +
         L"\\cmd.exe";
}

// What CreateProcessW starts: the program file and the command line it reads its arguments from.
struct Launch {
  std::wstring application;
  std::wstring commandLine;
};

// `program` started with `argv` (the first the name it sees). A batch file is not a program:
// cmd runs it, with AutoRun commands skipped (/d), "!" left alone (/v:off), and the line after
// /c taken as it is but for its outer quotes (/s).
Result<Launch> launchFor(const std::string& program, const std::vector<std::string>& argv) {
  if (!isBatchFile(program)) {
    Launch launch{pathFromUtf8(program).native(), {}};
    for (size_t i = 0; i < argv.size(); ++i) {
      if (i > 0) launch.commandLine += L' ';
      launch.commandLine += quoteArgument(win32::toUtf16(argv[i]));
    }
    return launch;
  }
  auto script = quoteForCmd(program);
  if (!script) return std::unexpected(script.error());
  std::wstring line = *script;
  for (size_t i = 1; i < argv.size(); ++i) {
    auto quoted = quoteForCmd(argv[i]);
    if (!quoted) return std::unexpected(quoted.error());
    line += L' ' + *quoted;
  }
  const std::wstring shell = commandProcessor();
  return Launch{shell, quoteArgument(shell) + L" /d /v:off /s /c \"" + line + L"\""};
}

// The child's standard streams; null for one it does not get.
struct ChildStreams {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;
};

// An inheritable copy of `handle` for one child, so ours stays as it is; null for none.
HANDLE inheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// The null device, open for reading and writing; null when it cannot be opened.
HANDLE openNull() {
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  return nul == INVALID_HANDLE_VALUE ? nullptr : nul;
}

// Starts `launch` with `streams` and `env` (a block; empty for ours). The child inherits its
// three streams and no other handle of ours: a pipe a caller reads to its end, or ours that
// an agent reads, would otherwise stay open while the child runs. Returns the process handle,
// or the GetLastError code.
std::expected<HANDLE, DWORD> start(Launch& launch, const ChildStreams& streams, std::wstring* env,
                                   DWORD flags) {
  const HANDLE copies[3] = {inheritableCopy(streams.in), inheritableCopy(streams.out),
                            inheritableCopy(streams.err)};
  std::vector<HANDLE> inherited;
  for (HANDLE h : copies) {
    if (h) inherited.push_back(h);
  }
  auto closeCopies = [&] {
    for (HANDLE h : inherited) ::CloseHandle(h);
  };

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = copies[0];
  info.StartupInfo.hStdOutput = copies[1];
  info.StartupInfo.hStdError = copies[2];
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  if (!::InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size)) {
    const DWORD error = ::GetLastError();
    closeCopies();
    return std::unexpected(error);
  }
  // Should the list not be taken, the streams are still inherited, with whatever else is
  // inheritable: vx makes none of its own handles so.
  if (!inherited.empty()) {
    ::UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  }

  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(launch.application.c_str(), launch.commandLine.data(), nullptr, nullptr,
                       !inherited.empty(), flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                       env ? env->data() : nullptr, nullptr, &info.StartupInfo, &process);
  const DWORD error = ::GetLastError();
  ::DeleteProcThreadAttributeList(info.lpAttributeList);
  closeCopies();
  if (!started) return std::unexpected(error);
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
  std::vector<std::string> extensions = splitList(getEnv("PATHEXT"));
  if (extensions.empty()) extensions = {".COM", ".EXE", ".BAT", ".CMD"};
  if (name.find_first_of("/\\:") != std::string::npos) return withExecutableExtension(name, extensions);
  for (const std::string& dir : splitList(getEnv("PATH"))) {
    if (auto found =
            withExecutableExtension(utf8FromPath(pathFromUtf8(dir) / pathFromUtf8(name)), extensions)) {
      return found;
    }
  }
  return std::nullopt;
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> env;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return env;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) env.push_back(win32::fromUtf16(e));
  ::FreeEnvironmentStringsW(block);
  return env;
}

Result<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, std::optional<int> stdoutFd,
                           ChildStderr stderrTo) {
  const std::string context = "fork/exec " + program;
  auto launch = launchFor(program, argv);
  if (!launch) return std::unexpected(wrapError(context, launch.error()));
  HANDLE nul = openNull();
  ChildStreams streams;
  streams.in = nul;
  streams.out =
      stdoutFd ? reinterpret_cast<HANDLE>(::_get_osfhandle(*stdoutFd)) : ::GetStdHandle(STD_OUTPUT_HANDLE);
  streams.err = stderrTo == ChildStderr::Null ? nul : ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring block = environmentBlock(env);
  auto child = start(*launch, streams, &block, 0);
  if (nul) ::CloseHandle(nul);
  if (!child) return std::unexpected(win32::systemError("fork/exec", program, child.error()));
  return *child;
}

Status waitForExit(ChildProcess child) {
  DWORD code = 0;
  const bool waited =
      ::WaitForSingleObject(child, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(child, &code);
  const DWORD error = ::GetLastError();
  const DWORD pid = ::GetProcessId(child);
  ::CloseHandle(child);
  if (!waited) return std::unexpected(win32::systemError("wait", std::to_string(pid), error));
  if (code != 0) return fail(fmt::format("exit status {}", code));
  return {};
}

Result<std::string> captureOutput(const std::string& program, const std::vector<std::string>& args) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
    return std::unexpected(win32::systemError("pipe", program, ::GetLastError()));
  }
  const int writeFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), 0);
  if (writeFd < 0) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(readEnd);
    ::CloseHandle(writeEnd);
    return std::unexpected(win32::systemError("pipe", program, error));
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = spawn(program, argv, processEnvironment(), writeFd, ChildStderr::Null);
  // Ours closed, the child's copy is the pipe's last writer: its end is the end of the output.
  ::_close(writeFd);
  if (!child) {
    ::CloseHandle(readEnd);
    return std::unexpected(child.error());
  }
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  ::CloseHandle(readEnd);
  if (auto done = waitForExit(*child); !done) return std::unexpected(done.error());
  return out;
}

void spawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto launch = launchFor(program, argv);
  if (!launch) return;
  HANDLE nul = openNull();
  const ChildStreams streams{nul, nul, nul};
  // Out of our job where the job lets it go, so that closing the agent's job does not end it.
  constexpr DWORD kDetached = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  auto child = start(*launch, streams, nullptr, kDetached | CREATE_BREAKAWAY_FROM_JOB);
  if (!child && child.error() == ERROR_ACCESS_DENIED) child = start(*launch, streams, nullptr, kDetached);
  if (child) ::CloseHandle(*child);
  if (nul) ::CloseHandle(nul);
}

}  // namespace vx
