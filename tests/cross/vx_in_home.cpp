// Starts the vx.exe beside it in the home that VX_TEST_USERPROFILE names, for the end-to-end tests
// that run the Windows vx under wine: wine gives every Windows program the profile folder of its
// prefix as USERPROFILE whatever the environment says, and each test needs a home of its own.
// The rest of the command line goes on as it came, the standard streams are inherited, and the
// exit status is vx's.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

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

}  // namespace

int wmain() {
  std::wstring vx(MAX_PATH, L'\0');
  vx.resize(::GetModuleFileNameW(nullptr, vx.data(), MAX_PATH));
  vx.resize(vx.find_last_of(L'\\') + 1);
  vx += L"vx.exe";
  if (const wchar_t* home = _wgetenv(L"VX_TEST_USERPROFILE")) ::SetEnvironmentVariableW(L"USERPROFILE", home);

  std::wstring command = L"\"" + vx + L"\"" + argumentsAsGiven();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(vx.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
    return 127;
  }
  ::CloseHandle(child.hThread);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
