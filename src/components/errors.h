// SPDX-License-Identifier: GPL-3.0-or-later
// Errors raised by the component layer and the runtime services beneath it.
#pragma once

#include <stdexcept>
#include <string>

namespace components {

// An error of the platform (file output, starting a program) that a handler may leave to the
// application's general error display.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that could not be opened for writing.
class FileOpenError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace components
