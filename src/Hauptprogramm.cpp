// SPDX-License-Identifier: GPL-3.0-or-later
// fundLupe: a small window that composes a grep command line and runs it in a terminal.
#include "Unit1.h"
#include "components/application.h"

int main(int argc, char* argv[]) {
  components::Application& Application = components::Application::Instance();
  Application.SetTitle("fundLupe");
  if (!Application.Initialize(argc, argv)) return 1;
  auto FormfundLupe = Application.CreateForm<TFormfundLupe>();
  Application.Run(*FormfundLupe);
  return 0;
}
