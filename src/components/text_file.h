// SPDX-License-Identifier: GPL-3.0-or-later
// Text output to a file, line by line, with the runtime's error texts.
//
// Every write makes a new file: the lines go into a fresh file beside the path, which takes the
// path's place when it is closed. A program that still reads the old file (a shell running a
// script, say) keeps reading the old file to its end. What sits at the path is checked first,
// and anything that is not plainly the user's own file is refused.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "unique_fd.h"

namespace components {

class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::string path) : path_(std::move(path)) {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // A write left unfinished leaves nothing behind.
  ~TextFile() { Discard(); }

  void Assign(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }

  // Starts a new content for the path. What is there now must be a regular file of our
  // effective user with a single name (a symbolic link is not followed, a FIFO not opened);
  // a missing file is fine. The new file is created exclusively beside the path, with the old
  // file's mode, or 0666 less the umask if there was none. A write still open from a failure
  // is dropped first. Raises FileOpenError.
  void Rewrite();

  // Raises PlatformError("Disk Full") when the line cannot be written completely; the new
  // content is dropped then and the path keeps what it had.
  void WriteLine(std::string_view line);

  // Puts the new file in the path's place. Raises PlatformError with the runtime's text when
  // closing fails, and FileOpenError when something else has taken the path meanwhile; either
  // way the path keeps what it had and the new file is gone.
  void Close();

  bool IsOpen() const { return fd_.valid(); }

 private:
  // Closes and removes an unfinished new file.
  void Discard();
  // Whether the path holds what Rewrite found there.
  bool PathUnchanged() const;

  std::string path_;
  std::string new_path_;  // the new file beside the path while it is written
  UniqueFd fd_;
  bool had_file_ = false;
  dev_t old_device_ = 0;
  ino_t old_inode_ = 0;
};

}  // namespace components
