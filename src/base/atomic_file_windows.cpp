// Atomic whole-file replacement and the clean-up of writers that died half way, on Windows.
#include "base/atomic_file.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/atomic_file_names.h"
#include "base/fs.h"
#include "base/random.h"
#include "base/win32.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// A security descriptor whose list grants the current user everything and no one else anything,
// inheriting nothing from the folder: what mode 0600 is elsewhere. Not movable: each part points
// into the one before.
struct OwnerOnlySecurity {
  std::vector<unsigned char> tokenUser;
  std::vector<unsigned char> acl;
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{};
};

// The owner-only descriptor, or the GetLastError code that kept it from being made.
std::unique_ptr<OwnerOnlySecurity> ownerOnlySecurity(DWORD& error) {
  auto s = std::make_unique<OwnerOnlySecurity>();
  DWORD size = 0;
  ::GetTokenInformation(::GetCurrentProcessToken(), TokenUser, nullptr, 0, &size);
  s->tokenUser.resize(size);
  if (!::GetTokenInformation(::GetCurrentProcessToken(), TokenUser, s->tokenUser.data(), size, &size)) {
    error = ::GetLastError();
    return nullptr;
  }
  PSID user = reinterpret_cast<TOKEN_USER*>(s->tokenUser.data())->User.Sid;
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(user);
  s->acl.resize(aclSize);
  auto* acl = reinterpret_cast<ACL*>(s->acl.data());
  if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) ||
      !::InitializeSecurityDescriptor(&s->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&s->descriptor, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&s->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    error = ::GetLastError();
    return nullptr;
  }
  s->attributes = {sizeof(SECURITY_ATTRIBUTES), &s->descriptor, FALSE};
  return s;
}

std::string randomPart() {
  static constexpr std::string_view kAlphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::array<unsigned char, kTemporaryRandomLength> bytes{};
  randomBytes(bytes);
  std::string part;
  for (unsigned char b : bytes) part += kAlphabet[b % kAlphabet.size()];
  return part;
}

struct TemporaryFile {
  std::string path;
  HANDLE handle;
};

// Creates a temporary file for `name` in `dir`, owner-only when `security` is given. It is
// opened without delete sharing and held until it has its final name, so no one can remove it
// meanwhile: a cleaner's attempt fails with a sharing violation, which marks it as in use.
Result<TemporaryFile> createHeldTemporary(const std::string& dir, std::string_view name,
                                          SECURITY_ATTRIBUTES* security) {
  for (;;) {
    const std::string temp =
        utf8FromPath(pathFromUtf8(dir) / pathFromUtf8(temporaryPrefix(name) + randomPart()));
    HANDLE handle = ::CreateFileW(pathFromUtf8(temp).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                  security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TemporaryFile{temp, handle};
    if (const DWORD error = ::GetLastError(); error != ERROR_FILE_EXISTS) {
      return std::unexpected(win32::systemError("open", temp, error));
    }
  }
}

// 0, or the GetLastError code of the write that failed.
DWORD writeAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD done = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(content.size(), 1u << 30));
    if (!::WriteFile(file, content.data(), want, &done, nullptr)) return ::GetLastError();
    content.remove_prefix(done);
  }
  return 0;
}

// Renames the held file to `target`, replacing what is there, through its own handle: closing
// it first and renaming by name would leave a moment in which a cleaner could take it.
DWORD renameHeld(HANDLE file, const std::string& target) {
  std::error_code ec;
  const std::wstring to = fs::absolute(pathFromUtf8(target), ec).native();
  if (ec) return ERROR_BAD_PATHNAME;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.data(), info->FileNameLength);
  if (!::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return ::GetLastError();
  }
  return 0;
}

// The file that `path` finally names: itself, or, when it is a symbolic link (a reparse point)
// to a file that exists, that file. Replacing that file instead of the link keeps a file the
// user keeps elsewhere on purpose. A link to nothing is replaced itself.
std::string finalTarget(const std::string& path) {
  const std::wstring wide = pathFromUtf8(path).native();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  if (n >= final.size()) {
    final.resize(n);
    n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  ::CloseHandle(file);
  if (n == 0 || n >= final.size()) return path;
  final.resize(n);
  // The answer comes as "\\?\C:\..." or "\\?\UNC\server\share\...".
  if (final.starts_with(L"\\\\?\\UNC\\")) {
    final.replace(0, 8, L"\\\\");
  } else if (final.starts_with(L"\\\\?\\")) {
    final.erase(0, 4);
  }
  return win32::fromUtf16(final);
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

}  // namespace

Status replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  const std::string target = finalTarget(path);
  // Leftovers may hold an older secret; removing them is a courtesy, never a reason to fail.
  (void)removeStaleTemporaries(target);
  // Owner-only permission bits become a list for the owner alone; others keep what the folder
  // gives.
  std::unique_ptr<OwnerOnlySecurity> security;
  if ((mode & 077) == 0) {
    DWORD error = 0;
    security = ownerOnlySecurity(error);
    if (!security) return std::unexpected(win32::systemError("open", target, error));
  }
  auto temp = createHeldTemporary(dirOf(target), baseOf(target), security ? &security->attributes : nullptr);
  if (!temp) return std::unexpected(temp.error());

  auto abandon = [&](std::string_view op, DWORD error) {
    // Deleted on close: the handle is the only way in, as it shares no deletion.
    FILE_DISPOSITION_INFO dispose{TRUE};
    ::SetFileInformationByHandle(temp->handle, FileDispositionInfo, &dispose, sizeof dispose);
    ::CloseHandle(temp->handle);
    return std::unexpected(win32::systemError(op, temp->path, error));
  };
  if (DWORD error = writeAll(temp->handle, content); error != 0) return abandon("write", error);
  if (!::FlushFileBuffers(temp->handle)) return abandon("sync", ::GetLastError());
  if (DWORD error = renameHeld(temp->handle, target); error != 0) return abandon("rename", error);
  ::CloseHandle(temp->handle);
  return {};
}

Result<int> removeStaleTemporaries(const std::string& path) {
  const std::string target = finalTarget(path);
  const fs::path dir = pathFromUtf8(dirOf(target));
  const std::string prefix = temporaryPrefix(baseOf(target));
  WIN32_FIND_DATAW entry{};
  HANDLE folder = ::FindFirstFileW((dir / L"*").c_str(), &entry);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (isMissing(error)) return 0;
    return std::unexpected(win32::systemError("open", utf8FromPath(dir), error));
  }
  int removed = 0;
  do {
    const std::string name = win32::fromUtf16(entry.cFileName);
    // Folders and links are never a writer's; a link may lead to a file of the user's.
    if (!isTemporaryName(name, prefix) ||
        (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      continue;
    }
    const fs::path file = dir / entry.cFileName;
    if (::DeleteFileW(file.c_str())) {
      ++removed;
      continue;
    }
    // A live writer's file refuses to be opened for deletion.
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || isMissing(error)) continue;
    ::FindClose(folder);
    return std::unexpected(win32::systemError("remove", utf8FromPath(file), error));
  } while (::FindNextFileW(folder, &entry));
  const DWORD error = ::GetLastError();
  ::FindClose(folder);
  if (error != ERROR_NO_MORE_FILES)
    return std::unexpected(win32::systemError("read", utf8FromPath(dir), error));
  return removed;
}

}  // namespace vx
