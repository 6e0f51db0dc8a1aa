// Atomic replacement on Windows: an owner-only file, and leftovers that only a dead writer leaves.
#ifdef _WIN32

#include <windows.h>

// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/fs.h"
#include "temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Wine keeps a file's access list only where the file system holds extended attributes, and
// otherwise makes one up from the Unix permission bits.
bool underWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The file's access list: protected from the folder's, one entry, for the current user.
void expectOwnerOnly(const fs::path& file) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &ace));
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);

  char buffer[256];
  DWORD size = sizeof buffer;
  ASSERT_TRUE(::GetTokenInformation(::GetCurrentProcessToken(), TokenUser, buffer, size, &size));
  EXPECT_TRUE(::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &allowed->SidStart));
  ::LocalFree(descriptor);
}

TEST(ReplaceFileAtomicallyWindows, ReplacesWithAnOwnerOnlyFile) {
  TempDir dir;
  const fs::path file = dir.path() / "cfg" / "credentials";
  dir.write("cfg/credentials", "apptoken=old\n");
  ASSERT_TRUE(replaceFileAtomically(utf8FromPath(file), "apptoken=new\r\nmore\n", 0600));
  EXPECT_EQ(test::readFile(file), "apptoken=new\r\nmore\n");
  EXPECT_EQ(test::folderNames(dir.path() / "cfg"), std::vector<std::string>{"credentials"});
  if (!underWine()) expectOwnerOnly(file);

  // A file the folder's permissions suit is written all the same.
  ASSERT_TRUE(replaceFileAtomically(utf8FromPath(dir.path() / "cfg" / "settings.json"), "{}\n", 0644));
  EXPECT_EQ(test::readFile(dir.path() / "cfg" / "settings.json"), "{}\n");
}

TEST(RemoveStaleTemporariesWindows, TakesOnlyFilesNoWriterHolds) {
  TempDir dir;
  const fs::path folder = dir.path() / "cfg";
  const std::string file = utf8FromPath(folder / "credentials");
  dir.write("cfg/credentials", "apptoken=current\n");
  for (const char* name : {".credentials.tmp-Ab12Cd", ".credentials.tmp-zzzzzz"}) {
    dir.write(std::string("cfg/") + name, "apptoken=stale\n");
  }
  std::vector<std::string> kept = {".credentials.tmp-Held00", ".credentials.tmp-Dir000",
                                   ".credentials.tmp-abc", ".agent.tmp-Ab12Cd", "credentials"};
  for (const char* name : {".credentials.tmp-Held00", ".credentials.tmp-abc", ".agent.tmp-Ab12Cd"}) {
    dir.write(std::string("cfg/") + name, "");
  }
  fs::create_directory(folder / ".credentials.tmp-Dir000");
  // Held as a writer holds its file: shared for reading only, never for deletion.
  HANDLE held = ::CreateFileW((folder / ".credentials.tmp-Held00").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  EXPECT_EQ(removeStaleTemporaries(file).value(), 2);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(test::folderNames(folder), kept);

  ::CloseHandle(held);
  ASSERT_TRUE(replaceFileAtomically(file, "apptoken=new\n", 0600));
  std::erase(kept, ".credentials.tmp-Held00");
  EXPECT_EQ(test::folderNames(folder), kept);
  EXPECT_EQ(removeStaleTemporaries(utf8FromPath(dir.path() / "missing" / "credentials")).value(), 0);
}

}  // namespace
}  // namespace vx

#endif  // _WIN32
