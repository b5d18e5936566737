// replacing_file on Windows: a temporary file created beside the target, moved over it by
// MoveFileEx. Paths are narrow strings in the process's code page, as the C runtime gives
// them in argv and opens them in fopen and the streams, so the ANSI functions take them as
// they are and name the same files the writers open.
#include <windows.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "common/windows_error_text.hpp"
#include "replacing_file.hpp"

#include "held_temporaries.hpp"

namespace zyktools {

namespace {

/// Where the name of the file starts: after the last slash or backslash, or after the
/// drive of a path such as "C:out.zyk".
std::size_t name_start(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  if (separator != std::string::npos) return separator + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

/// "<folder>.<name>.<6 hex digits>": hidden by its name as on POSIX systems, though not by
/// the hidden attribute, which the move would carry over to the target.
std::string temporary_name(const std::string& path, std::uint32_t tag) {
  static const char digits[] = "0123456789abcdef";
  std::string suffix(6, '0');
  for (char& c : suffix) {
    c = digits[tag & 15];
    tag >>= 4;
  }
  const std::size_t start = name_start(path);
  return path.substr(0, start) + "." + path.substr(start) + "." + suffix;
}

/// An open handle of the file itself (a folder too), for its identity; INVALID_HANDLE_VALUE
/// when there is none.
HANDLE open_for_identity(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

/// The volume serial number and the file index of the file at `path`: false when it cannot
/// be opened.
bool file_information(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = open_for_identity(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

replacing_file::replacing_file(std::string path) : path_(std::move(path)) {
  // A new name in the same folder, so that the final move stays on one volume; another name
  // is drawn while one exists already.
  std::random_device seed;
  std::mt19937 draw(seed() ^ GetCurrentProcessId());
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string name = temporary_name(path_, static_cast<std::uint32_t>(draw()));
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      temp_path_ = hold_new_temporary([&] { return name; });
      return;
    }
    error = GetLastError();
  }
  throw std::runtime_error(path_ + ": cannot create a file in its folder (" +
                           zykcommon::windows_error_text(error) + ")");
}

replacing_file::~replacing_file() {
  if (!committed_) DeleteFileA(temp_path_.c_str());
  release_temporary(temp_path_);
}

void replacing_file::commit() {
  if (!MoveFileExA(temp_path_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw std::runtime_error(path_ + ": cannot replace the file (" +
                             zykcommon::windows_error_text(GetLastError()) + ")");
  }
  committed_ = true;
  release_temporary(temp_path_);
}

std::optional<file_identity> identity_of(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file_information(path, info)) return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool same_file(const std::string& a, const std::string& b) {
  const std::optional<file_identity> ia = identity_of(a);
  return ia && ia == identity_of(b);
}

}  // namespace zyktools
