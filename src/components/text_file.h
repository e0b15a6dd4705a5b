// Text output to a file, line by line, with the runtime's error texts. Opening replaces the
// content of the file but refuses anything that is not plainly the user's own file.
#pragma once

#include <string>
#include <string_view>

#include "unique_fd.h"

namespace components {

class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string path) : path_(std::move(path)) {}

  void Assign(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }

  // Opens the file for writing from its start. The file is created (mode 0666 less the umask)
  // if missing; a symbolic link is not followed, and only a regular file with a single name
  // that belongs to our effective user is accepted. Nothing is emptied before those checks
  // pass. A file still open from a failed write is closed first. Raises FileOpenError.
  void Rewrite();

  // Raises PlatformError("Disk Full") when the line cannot be written completely.
  void WriteLine(std::string_view line);

  // Raises PlatformError with the runtime's text for the failure.
  void Close();

  bool IsOpen() const { return fd_.valid(); }

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace components
