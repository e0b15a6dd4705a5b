#include "text_file.h"

#include <fcntl.h>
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

}  // namespace

void TextFile::Rewrite() {
  fd_.reset();
  // O_NONBLOCK: a FIFO planted at the path must not make us wait for a reader.
  UniqueFd fd(open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.valid()) RefuseOpen(path_, "cannot be opened");
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) RefuseOpen(path_, "cannot be examined");
  if (!S_ISREG(info.st_mode)) RefuseOpen(path_, "is not a regular file");
  if (info.st_uid != geteuid()) RefuseOpen(path_, "belongs to another user");
  // A second name for the file would let a planted hard link make us empty a file elsewhere.
  if (info.st_nlink != 1) RefuseOpen(path_, "has more than one name");
  if (ftruncate(fd.get(), 0) != 0) RefuseOpen(path_, "cannot be emptied");
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    RefuseOpen(path_, "cannot be set up for writing");
  }
  fd_ = std::move(fd);
}

void TextFile::WriteLine(std::string_view line) {
  std::string data(line);
  data += '\n';
  std::string_view rest = data;
  while (!rest.empty()) {
    const ssize_t written = write(fd_.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw PlatformError("Disk Full");
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TextFile::Close() {
  if (!fd_.valid()) throw PlatformError(CloseErrorText(EBADF));
  const int fd = fd_.release();
  if (close(fd) != 0) throw PlatformError(CloseErrorText(errno));
}

}  // namespace components
