/*
 * Makes directory junctions and reads their targets back. Writing turns the target into an
 * absolute path, encodes it as reparse data in memory, then creates an empty folder and attaches
 * the data to it. Reading opens the folder itself, fetches its data and decodes the target. The
 * encoder and decoder touch no disk and share one byte layout, so a change to one must be matched
 * in the other.
 */
#include "base/win32_junction.h"

#include <windows.h>

#include <winioctl.h>

#include "base/fs.h"
#include "base/win32.h"

namespace vx::win32 {

namespace {

// Mount-point reparse data: the tag, the length of what follows the first eight bytes and two
// reserved bytes; then the offset and length in bytes of the system's name and of the printed
// one, both counted from byte 16, where the names start, each followed by a zero.
constexpr size_t kHeaderSize = 8;
constexpr size_t kNamesStart = 16;
constexpr size_t kMaximumSize = MAXIMUM_REPARSE_DATA_BUFFER_SIZE;
constexpr std::wstring_view kSystemPrefix = L"\\??\\";
constexpr std::wstring_view kSharePrefix = L"UNC\\";

// Appends the low 16 bits, low byte first: 0x0324 becomes 0x24, 0x03. Higher bits are dropped, so
// callers keep values within 16 bits.
void put16(std::string& data, size_t value) {
  data += static_cast<char>(value & 0xff);
  data += static_cast<char>((value >> 8) & 0xff);
}

// The inverse of put16. It checks no bounds: the caller makes sure that `at` + 1 lies within
// `data`. The casts keep a byte of 0x80 or more from being sign-extended where char is signed.
size_t get16(std::string_view data, size_t at) {
  return static_cast<unsigned char>(data[at]) | static_cast<size_t>(static_cast<unsigned char>(data[at + 1]))
                                                    << 8;
}

void putName(std::string& data, std::wstring_view name) {
  for (wchar_t c : name) put16(data, c);
  put16(data, 0);
}

}  // namespace

std::optional<std::string> junctionReparseData(std::string_view target) {
  const std::wstring printed = toUtf16(target);
  std::wstring system(kSystemPrefix);
  // A share ("\\server\share") is named "\??\UNC\server\share" by the system.
  if (printed.starts_with(L"\\\\")) {
    system += kSharePrefix;
    system += std::wstring_view(printed).substr(2);
  } else {
    system += printed;
  }
  const size_t systemBytes = system.size() * sizeof(wchar_t), printedBytes = printed.size() * sizeof(wchar_t);
  const size_t size = kNamesStart + systemBytes + sizeof(wchar_t) + printedBytes + sizeof(wchar_t);
  // This limit also keeps each length and offset below within put16's 16 bits.
  if (size > kMaximumSize) return std::nullopt;
  std::string data;
  data.reserve(size);
  put16(data, IO_REPARSE_TAG_MOUNT_POINT & 0xffff);
  put16(data, IO_REPARSE_TAG_MOUNT_POINT >> 16);
  // 36 in the example of 44 bytes. The two zeros after it are the reserved field and the offset of
  // the system's name, which comes first.
  put16(data, size - kHeaderSize);
  put16(data, 0);
  put16(data, 0);
  put16(data, systemBytes);
  // The printed name starts after the system's name and its zero, which the lengths leave out:
  // offset 18 in the example.
  put16(data, systemBytes + sizeof(wchar_t));
  put16(data, printedBytes);
  putName(data, system);
  putName(data, printed);
  return data;
}

std::optional<std::string> junctionTargetOf(std::string_view data) {
  // The size is tested first, as get16 would otherwise read past the end of short data.
  if (data.size() < kNamesStart || (get16(data, 0) | get16(data, 2) << 16) != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  const size_t end = kHeaderSize + get16(data, 4), offset = get16(data, 8), length = get16(data, 10);
  // Bounds every read in the loop below. The fields are 16 bits each, so the sum cannot overflow.
  if (end > data.size() || offset % 2 != 0 || length % 2 != 0 || kNamesStart + offset + length > end) {
    return std::nullopt;
  }
  // The system's name, not the printed one: some tools leave that empty.
  std::wstring name(length / sizeof(wchar_t), L'\0');
  for (size_t i = 0; i < name.size(); ++i)
    name[i] = static_cast<wchar_t>(get16(data, kNamesStart + offset + 2 * i));
  if (!name.starts_with(kSystemPrefix)) return std::nullopt;
  name.erase(0, kSystemPrefix.size());
  // UNC\server\share becomes \\server\share again.
  if (name.starts_with(kSharePrefix)) name.replace(0, kSharePrefix.size(), L"\\\\");
  return fromUtf16(name);
}

Status makeJunction(const std::string& target, const std::string& link) {
  const std::string both = target + " " + link;
  auto absolute = absPath(target);
  if (!absolute) return std::unexpected(wrapError("junction " + both, absolute.error()));
  // Built before the folder is made, so a target that is too long leaves nothing on disk.
  const std::optional<std::string> data = junctionReparseData(*absolute);
  if (!data) return std::unexpected(systemError("junction", both, ERROR_FILENAME_EXCED_RANGE));

  const std::wstring folder = toUtf16(link);
  // An existing `link` fails here, before the cleanup below could remove a folder that is not
  // ours.
  if (!::CreateDirectoryW(folder.c_str(), nullptr))
    return std::unexpected(systemError("junction", both, ::GetLastError()));
  DWORD error = ERROR_SUCCESS;
  // Backup semantics are needed to open a folder at all.
  HANDLE handle = ::CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ::GetLastError();
  } else {
    DWORD returned = 0;
    if (!::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, const_cast<char*>(data->data()),
                           static_cast<DWORD>(data->size()), nullptr, 0, &returned, nullptr)) {
      // Saved before CloseHandle, which may change the last error.
      error = ::GetLastError();
    }
    ::CloseHandle(handle);
  }
  if (error == ERROR_SUCCESS) return {};
  // Still the empty folder made above: what stays is what was there before.
  ::RemoveDirectoryW(folder.c_str());
  return std::unexpected(systemError("junction", both, error));
}

std::optional<std::string> junctionTarget(const std::string& path) {
  HANDLE handle =
      ::CreateFileW(toUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // As large as reparse data can be, so one call is enough. A plain folder makes the call fail.
  std::string data(kMaximumSize, '\0');
  DWORD size = 0;
  const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr);
  ::CloseHandle(handle);
  if (!read) return std::nullopt;
  // Cut to what was returned, so the decoder checks its bounds against real data and not the zero
  // padding.
  data.resize(size);
  return junctionTargetOf(data);
}

}  // namespace vx::win32
