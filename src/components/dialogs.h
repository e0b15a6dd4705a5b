// SPDX-License-Identifier: GPL-3.0-or-later
// Modal dialogs: message boxes and the directory chooser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "controls.h"

namespace components {

enum class MessageIcon { Information, Warning, Error };

// A modal box with one OK button; returns when the user has closed it.
void ShowMessageBox(std::string_view text, std::string_view title, MessageIcon icon);

// The toolkit's modal directory chooser. It opens at InitialDir the first time and at the
// directory last chosen after that.
class SelectDirectoryDialog : public Component {
 public:
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Title() const { return title_; }
  void SetInitialDir(std::string dir) { initial_dir_ = std::move(dir); }

  // Runs the dialog; true when a directory was chosen, which FileName() then gives.
  bool Execute();
  const std::string& FileName() const { return file_name_; }

 private:
  std::string title_;
  std::string initial_dir_;
  std::string file_name_;
};

}  // namespace components
