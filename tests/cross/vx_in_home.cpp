// Starts the vx.exe beside it in the home that VX_TEST_USERPROFILE names, for the end-to-end tests
// that run the Windows vx under wine: wine gives every Windows program the profile folder of its
// prefix as USERPROFILE whatever the environment says, and each test needs a home of its own.
// The rest of the command line goes on as it came, the standard streams are inherited, and the
// exit status is vx's. Before vx.exe starts, the file VX_TEST_STARTED names (when set) is made,
// and removed again only when vx.exe did not run: it could not be started, or a library's
// start-up ended it first. tests/cross/under_wine.sh starts a run again only without the file, so
// a vx that ran is never run twice.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// STATUS_DLL_INIT_FAILED, which wine now and then ends a starting program with.
constexpr DWORD kDllInitFailed = 0xC0000142;

// The command line after the program's own name, which ends at the closing quote when it starts
// with one and at the first blank otherwise.
const wchar_t* argumentsAsGiven() {
  const wchar_t* rest = ::GetCommandLineW();
  if (*rest == L'"') {
    const wchar_t* close = std::wcschr(rest + 1, L'"');
    return close ? close + 1 : L"";
  }
  while (*rest && *rest != L' ' && *rest != L'\t') ++rest;
  return rest;
}

bool markStarted(const wchar_t* path) {
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace

int wmain() {
  std::wstring vx(MAX_PATH, L'\0');
  vx.resize(::GetModuleFileNameW(nullptr, vx.data(), MAX_PATH));
  vx.resize(vx.find_last_of(L'\\') + 1);
  vx += L"vx.exe";
  if (const wchar_t* home = _wgetenv(L"VX_TEST_USERPROFILE")) ::SetEnvironmentVariableW(L"USERPROFILE", home);

  const wchar_t* mark = _wgetenv(L"VX_TEST_STARTED");
  if (mark && !markStarted(mark)) {
    std::fputws(L"vx-in-home: cannot make the start mark\n", stderr);
    return 1;
  }

  std::wstring command = L"\"" + vx + L"\"" + argumentsAsGiven();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(vx.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
    if (mark) ::DeleteFileW(mark);
    return 127;
  }
  ::CloseHandle(child.hThread);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  if (!::GetExitCodeProcess(child.hProcess, &status)) {
    std::fputws(L"vx-in-home: cannot read vx.exe's exit status\n", stderr);
    return 1;
  }
  // A library's start-up that fails ends the process before the program's first instruction.
  if (status == kDllInitFailed && mark) ::DeleteFileW(mark);
  return static_cast<int>(status);
}
