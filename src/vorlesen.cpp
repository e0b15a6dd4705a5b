// SPDX-License-Identifier: GPL-3.0-or-later
// fundLupe-vorlesen: fundLupe for the user of a screen reader. It puts the directory of its
// xterm adapter first on the PATH and becomes fundLupe, in the same process, so that every
// search runs in a terminal that assistive technology can read. Where that terminal is
// missing it starts nothing: it says so in a message box, which a screen reader reads.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "components/application.h"
#include "components/dialogs.h"
#include "components/process.h"

namespace {

// The terminal the adapter runs the search in, and its package.
constexpr char kTerminal[] = "xfce4-terminal";

// Where the adapter lies: in a build tree beside this program, once installed where the build
// put it (FUNDLUPE_ADAPTER_FROM_BINDIR, relative to the directory of the programs).
std::string AdapterDirectory() {
  return components::Process::DirectoryBesideProgram({"vorlesen", FUNDLUPE_ADAPTER_FROM_BINDIR},
                                                     "xterm", X_OK);
}

int Refuse(int& argc, char**& argv, const std::string& text) {
  std::fprintf(stderr, "fundLupe-vorlesen: %s\n", text.c_str());
  components::Application& application = components::Application::Instance();
  application.SetTitle("fundLupe");
  if (application.Initialize(argc, argv)) {
    components::ShowMessageBox(text, "fundLupe", components::MessageIcon::Warning);
  }
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string adapter = AdapterDirectory();
  const std::string path = components::Process::SearchPath(std::getenv("PATH"));
  if (adapter.empty()) {
    return Refuse(argc, argv,
                  "fundLupe ist unvollständig installiert: der Ersatz für xterm fehlt. Bitte "
                  "das Paket fundlupe neu installieren!");
  }
  if (components::Process::FindExecutable(kTerminal, path.c_str()).empty()) {
    return Refuse(argc, argv,
                  "Zum Vorlesen der Treffer fehlt das Terminal xfce4-terminal. Bitte das Paket "
                  "xfce4-terminal installieren!");
  }
  setenv("PATH", (adapter + ":" + path).c_str(), 1);
  const std::string program = components::Process::ProgramDirectory() + "/fundLupe";
  execv(program.c_str(), argv);
  return Refuse(
      argc, argv,
      "fundLupe kann nicht gestartet werden (" + program + ": " + std::strerror(errno) + ").");
}
