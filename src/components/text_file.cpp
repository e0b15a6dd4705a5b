// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "errors.h"

namespace components {
namespace {

[[noreturn]] void RefuseOpen(const std::string& path, const char* why) {
  throw FileOpenError(path + ": " + why);
}

std::string CloseErrorText(int error) {
  switch (error) {
    case EIO:
    case ENOSPC:
    case EDQUOT:
      return "Disk Full";
    case EBADF:
      return "Invalid file handle";
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", error);
      return text;
    }
  }
}

// A hidden name beside the path that nobody can guess ahead: "dir/.name.XXXXXXXX".
std::string NameBeside(const std::string& path) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char random[10] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name += '.';
  name += path.substr(slash == std::string::npos ? 0 : slash + 1);
  name += '.';
  for (unsigned char byte : random) name += kDigits[byte % (sizeof kDigits - 1)];
  return name;
}

// Gives the file a new name only where nothing is; some file systems know no renameat2 flags.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

void TextFile::Rewrite() {
  Discard();
  struct stat old {};
  if (lstat(path_.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) RefuseOpen(path_, "is not a regular file");
    if (old.st_uid != geteuid()) RefuseOpen(path_, "belongs to another user");
    // A second name would mean the file is also someone's data elsewhere.
    if (old.st_nlink != 1) RefuseOpen(path_, "has more than one name");
    had_file_ = true;
    old_device_ = old.st_dev;
    old_inode_ = old.st_ino;
  } else if (errno == ENOENT) {
    had_file_ = false;
  } else {
    RefuseOpen(path_, "cannot be examined");
  }

  // O_EXCL with O_NOFOLLOW: whatever was planted at the new name is neither followed nor used.
  for (int attempt = 0; attempt < 10 && !fd_.valid(); ++attempt) {
    new_path_ = NameBeside(path_);
    if (new_path_.empty()) break;
    fd_.reset(open(new_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd_.valid() && errno != EEXIST) break;
  }
  if (!fd_.valid()) {
    new_path_.clear();
    RefuseOpen(path_, "cannot be created");
  }
  // The old file's mode carries over, so that a script made executable stays so.
  if (had_file_ && fchmod(fd_.get(), old.st_mode & 07777) != 0) {
    Discard();
    RefuseOpen(path_, "cannot be given its mode");
  }
}

void TextFile::WriteLine(std::string_view line) {
  std::string data(line);
  data += '\n';
  std::string_view rest = data;
  while (!rest.empty()) {
    const ssize_t written = write(fd_.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Discard();
      throw PlatformError("Disk Full");
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TextFile::Close() {
  if (!fd_.valid()) throw PlatformError(CloseErrorText(EBADF));
  if (close(fd_.release()) != 0) {
    const int error = errno;
    Discard();
    throw PlatformError(CloseErrorText(error));
  }
  // Replace exactly what was checked; where nothing was, never replace what came meanwhile.
  const bool placed = had_file_ ? PathUnchanged() && rename(new_path_.c_str(), path_.c_str()) == 0
                                : RenameWithoutReplacing(new_path_, path_);
  if (!placed) {
    Discard();
    RefuseOpen(path_, "was taken by something else meanwhile");
  }
  new_path_.clear();
}

void TextFile::Discard() {
  fd_.reset();
  if (!new_path_.empty()) unlink(new_path_.c_str());
  new_path_.clear();
}

bool TextFile::PathUnchanged() const {
  struct stat now {};
  return lstat(path_.c_str(), &now) == 0 && now.st_dev == old_device_ && now.st_ino == old_inode_ &&
         S_ISREG(now.st_mode) && now.st_uid == geteuid();
}

}  // namespace components
