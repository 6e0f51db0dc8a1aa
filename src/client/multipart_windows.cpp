// The files of a multipart body on Windows: handles behind C runtime descriptors, positioned
// reads through the handle.
#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/win32.h"
#include "client/multipart_file.h"

namespace vx::client {

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A folder cannot be opened as a file at all: the system only denies access, which would send
// the user looking at permissions.
Error openFailure(const std::string& path, DWORD err) {
  if (err == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(win32::toUtf16(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return osError("copy file", path, EISDIR);
    }
  }
  return win32::systemError("open file", path, err);
}

}  // namespace

Result<CheckedFile> openChecked(const std::string& path) {
  HANDLE file = CreateFileW(win32::toUtf16(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(openFailure(path, GetLastError()));
  LARGE_INTEGER size{};
  std::optional<Error> refused;
  // Pipes and devices have no size to announce.
  if (GetFileType(file) != FILE_TYPE_DISK)
    refused = wrapError("copy file " + path, Error{"not a regular file"});
  else if (!GetFileSizeEx(file, &size))
    refused = win32::systemError("open file", path, GetLastError());
  if (refused) {
    CloseHandle(file);
    return std::unexpected(*refused);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(file);
    return std::unexpected(osError("open file", path, err));
  }
  return CheckedFile{fd, static_cast<int64_t>(size.QuadPart)};
}

int keptDescriptorLimit(size_t) {
  // The C runtime's descriptor table is fixed at 2048 entries; some stay free for whatever else
  // opens files while the body is sent.
  constexpr int kRuntimeDescriptors = 2048, kReservedDescriptors = 64;
  return kRuntimeDescriptors - kReservedDescriptors;
}

void closeFile(int fd) { _close(fd); }

Result<size_t> readFileAt(int fd, const std::string& path, char* buffer, size_t capacity, int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min<size_t>(capacity, MAXDWORD));
  if (ReadFile(handleOf(fd), buffer, wanted, &got, &at)) return got;
  const DWORD err = GetLastError();
  if (err == ERROR_HANDLE_EOF) return 0;
  return std::unexpected(win32::systemError("copy file", path, err));
}

Result<int64_t> fileSize(int fd, const std::string& path) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handleOf(fd), &size))
    return std::unexpected(win32::systemError("copy file", path, GetLastError()));
  return static_cast<int64_t>(size.QuadPart);
}

}  // namespace vx::client
