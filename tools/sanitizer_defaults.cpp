// SPDX-License-Identifier: GPL-3.0-or-later
// Default options of the sanitizer runtimes, linked into every executable of a sanitizer
// build, so that tests and the program find them without any environment of their own. The
// slow unwinder sees through the system libraries, which keep no frame pointers, so that the
// suppressions can name their functions. It takes most of a window test's time, about a
// thirtieth for each frame it keeps of every allocation and release, so each flavour keeps as
// many as the deepest frame its suppressions name needs, and a few more: GTK 2's file chooser is
// named at frame 28 on Debian 13 and unstable (the runtime's default of 30 stays); GTK 3's
// deepest, gtk_dialog_run, at frame 16 (on Debian 12 at 7). The window tests that open no file
// chooser keep fewer (tests/CMakeLists.txt).
#if FUNDLUPE_GTK == 3
#define STACK_FRAMES ":malloc_context_size=20"
#else
#define STACK_FRAMES ""
#endif

// The names the sanitizers' run-time libraries look up in the program.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
         ":fast_unwind_on_malloc=0" STACK_FRAMES;
}

const char* __lsan_default_options() {
  return "suppressions=" LSAN_SUPPRESSIONS_FILE ":print_suppressions=0";
}

const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}
}
// NOLINTEND(bugprone-reserved-identifier)
