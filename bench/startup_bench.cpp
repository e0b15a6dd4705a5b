// SPDX-License-Identifier: GPL-3.0-or-later
// Side-by-side start-up measurement on an X server: fundLupe against the reference window, and
// a click on "Start Suche" against starting the same xterm directly. Times run from just before
// the process is created (or the click is sent) until the X server reports the MapNotify of the
// new top-level window ("mapped"), and for a start-up also until the program's main thread has
// last worked before a rest of 150 ms ("ready"); resident memory is read from /proc when the
// window is mapped. CPU times are those of the main thread, in which GTK does all its work,
// from the scheduler's own count: steadier than wall time on a shared machine. Each figure is the
// median of the pair ratios with its 90 % interval, from resampling the pairs.
//
// usage: startup_bench FUNDLUPE REFERENCE [PAIRS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSkipped = 77;
Display* display = nullptr;
int failures = 0;  // windows that never appeared: the figures are then no good

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t Spawn(const std::vector<std::string>& argv) {
  std::fflush(stdout);  // or the child would print what is still buffered once more
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Waits for the next top-level window (not override-redirect) to be mapped.
Window WaitForMappedTopLevel(int timeout_ms = 20000) {
  const auto start = Clock::now();
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return event.xmap.window;
    }
    const int left = timeout_ms - static_cast<int>(MillisecondsSince(start));
    if (left <= 0) return 0;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, left);
  }
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

pid_t PidOfWindow(Window window) {
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count;
  unsigned long after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && count == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// CPU time of the process's main thread alone, in which GTK does all its work.
double MainThreadCpuMilliseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                          "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns / 1e6;
}

struct Start {
  double ms = 0;
  double ready_ms = 0;
  double cpu_ms = 0;
  double ready_cpu_ms = 0;
  long rss_kib = 0;
  pid_t pid = 0;
  Window window = 0;
};

// Ready is measured only where it is reported: a terminal's main thread never rests 150 ms
// (it polls its shell), so waiting for its rest would take the wait's whole limit.
enum class Ready { kMeasure, kSkip };

Start StartAndWaitForWindow(const std::vector<std::string>& argv, Ready ready = Ready::kMeasure) {
  XSync(display, True);  // forget earlier events
  Start start;
  const auto t0 = Clock::now();
  start.pid = Spawn(argv);
  start.window = WaitForMappedTopLevel();
  start.ms = MillisecondsSince(t0);
  start.rss_kib = ResidentKiB(start.pid);
  start.cpu_ms = MainThreadCpuMilliseconds(start.pid);
  // Ready: the main thread has done its last work of the start-up, which a window may still do
  // after it is mapped (drawing, accessibility, timers); the time is that of the last growth of
  // its CPU time before 150 ms without any.
  if (start.window != 0 && ready == Ready::kMeasure) {
    double cpu = MainThreadCpuMilliseconds(start.pid);
    auto last_growth = Clock::now();
    start.ready_ms = start.ms;
    while (std::chrono::duration<double, std::milli>(Clock::now() - last_growth).count() < 150 &&
           MillisecondsSince(t0) < 10000) {
      usleep(1000);
      const double now = MainThreadCpuMilliseconds(start.pid);
      if (now != cpu) {
        cpu = now;
        last_growth = Clock::now();
        start.ready_ms = std::max(start.ms, MillisecondsSince(t0));
      }
    }
    start.ready_cpu_ms = cpu;
  }
  if (start.window == 0) {
    std::fprintf(stderr, "no window from %s\n", argv[0].c_str());
    ++failures;
  }
  return start;
}

void ClickAt(Window window, int x, int y) {
  int root_x = 0;
  int root_y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display, -1, 0, 0, CurrentTime);
  XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
  XSync(display, False);
  usleep(50 * 1000);
  XSync(display, True);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the pair ratios, and the interval that holds 90 % of the medians of 2000
// resamples of the pairs (a bootstrap, with a fixed seed so that a run can be repeated).
struct RatioEstimate {
  double median = 0;
  double low = 0;
  double high = 0;
};

RatioEstimate EstimateRatio(const std::vector<double>& ratios) {
  constexpr int kResamples = 2000;
  constexpr int kOutside = kResamples / 20;  // 5 % below the interval, 5 % above it
  std::mt19937 generator(1);
  std::uniform_int_distribution<std::size_t> pick(0, ratios.size() - 1);
  std::vector<double> medians;
  std::vector<double> sample(ratios.size());
  for (int round = 0; round < kResamples; ++round) {
    for (double& value : sample) value = ratios[pick(generator)];
    medians.push_back(Median(sample));
  }
  std::sort(medians.begin(), medians.end());
  return {Median(ratios), medians[kOutside], medians[kResamples - kOutside - 1]};
}

void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& floor,
            const char* unit) {
  if (ours.empty()) return;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / floor[i]);
  const RatioEstimate ratio = EstimateRatio(ratios);
  std::printf("%-36s median %8.1f %s vs %8.1f %s   pair ratio %.3f [90 %% %.3f..%.3f]\n", what,
              Median(ours), unit, Median(floor), unit, ratio.median, ratio.low, ratio.high);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FUNDLUPE REFERENCE [PAIRS]\n", argv[0]);
    return 2;
  }
  const std::string fundlupe = argv[1];
  const std::string reference = argv[2];
  const int pairs = argc > 3 ? std::atoi(argv[3]) : 15;
  // Without a display there is nothing to measure: say so, with the exit status that the test
  // suite counts as skipped.
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    std::fprintf(stderr, "skipped: no X display (DISPLAY is not set)\n");
    return kSkipped;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // Where a settings daemon publishes the desktop's resolution, the programs must find it there
  // from the first start on.
  if (std::getenv("BENCH_WAIT_FOR_XSETTINGS") != nullptr) {
    const Atom manager = XInternAtom(display, "_XSETTINGS_S0", False);
    const auto start = Clock::now();
    while (XGetSelectionOwner(display, manager) == None) {
      if (MillisecondsSince(start) > 10000) {
        std::fprintf(stderr, "no settings daemon on the display\n");
        return 1;
      }
      usleep(10 * 1000);
    }
  }

  // --- Window mapped and memory: fundLupe against the reference window ---
  std::vector<double> ms_ours, ms_ref, ready_ours, ready_ref, rss_ours, rss_ref, cpu_ours, cpu_ref,
      ready_cpu_ours, ready_cpu_ref;
  std::printf(
      "pair  mapped: fundLupe ms  reference ms  ratio   CPU: fundLupe ms  reference ms  ratio"
      "   ready: fundLupe ms  reference ms  ratio   fundLupe KiB  reference KiB  ratio\n");
  for (int i = -3; i < pairs; ++i) {  // three pairs of warm-up
    Start ours, ref;
    if (i % 2 == 0) {
      ours = StartAndWaitForWindow({fundlupe});
      Stop(ours.pid);
      ref = StartAndWaitForWindow({reference});
      Stop(ref.pid);
    } else {
      ref = StartAndWaitForWindow({reference});
      Stop(ref.pid);
      ours = StartAndWaitForWindow({fundlupe});
      Stop(ours.pid);
    }
    if (i < 0) continue;
    ms_ours.push_back(ours.ms);
    ms_ref.push_back(ref.ms);
    rss_ours.push_back(static_cast<double>(ours.rss_kib));
    rss_ref.push_back(static_cast<double>(ref.rss_kib));
    cpu_ours.push_back(ours.cpu_ms);
    cpu_ref.push_back(ref.cpu_ms);
    ready_ours.push_back(ours.ready_ms);
    ready_ref.push_back(ref.ready_ms);
    ready_cpu_ours.push_back(ours.ready_cpu_ms);
    ready_cpu_ref.push_back(ref.ready_cpu_ms);
    std::printf(
        "%4d  %19.1f  %12.1f  %5.3f   %16.1f  %12.1f  %5.3f   %18.1f  %12.1f  %5.3f   %12ld  "
        "%13ld  %5.3f\n",
        i + 1, ours.ms, ref.ms, ours.ms / ref.ms, ours.cpu_ms, ref.cpu_ms, ours.cpu_ms / ref.cpu_ms,
        ours.ready_ms, ref.ready_ms, ours.ready_ms / ref.ready_ms, ours.rss_kib, ref.rss_kib,
        static_cast<double>(ours.rss_kib) / static_cast<double>(ref.rss_kib));
  }

  // The desktop's resolution against the design's 96 dpi, where the script publishes another.
  const char* dpi = std::getenv("BENCH_DPI");
  const double scale = dpi != nullptr ? std::atof(dpi) / 96 : 1;

  // --- Click on "Start Suche" until the xterm is mapped, against starting that xterm ---
  const std::vector<std::string> xterm = {"xterm",     "-hold",  "-sb", "-right",
                                          "-geometry", "180x50", "-e",  "/tmp/./fundLupe.sh"};
  std::vector<double> click_ms, direct_ms;
  std::printf("\npair  click->xterm ms  xterm directly ms  ratio\n");
  const auto click_to_terminal = [&] {
    const Start window = StartAndWaitForWindow({fundlupe}, Ready::kSkip);
    usleep(300 * 1000);  // idle: start-up done, chmod collected
    // Middle of "Start Suche": panel at (18, 8), button at (80, 400), 80 x 25 design pixels,
    // which the window scales with the desktop's resolution.
    ClickAt(window.window, static_cast<int>((18 + 80 + 40) * scale),
            static_cast<int>((8 + 400 + 12) * scale));
    const auto t0 = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const Window terminal = WaitForMappedTopLevel();
    const double click = MillisecondsSince(t0);
    const pid_t terminal_pid = terminal != 0 ? PidOfWindow(terminal) : 0;
    if (terminal_pid > 0) kill(terminal_pid, SIGTERM);
    Stop(window.pid);
    if (terminal == 0) {
      std::fprintf(stderr, "no terminal after the click\n");
      ++failures;
    }
    usleep(100 * 1000);
    return click;
  };
  const auto terminal_directly = [&] {
    const Start direct = StartAndWaitForWindow(xterm, Ready::kSkip);
    Stop(direct.pid);
    usleep(100 * 1000);
    return direct.ms;
  };
  for (int i = -3; i < pairs; ++i) {
    double click = 0;
    double direct = 0;
    if (i % 2 == 0) {
      click = click_to_terminal();
      direct = terminal_directly();
    } else {
      direct = terminal_directly();
      click = click_to_terminal();
    }
    if (i < 0) continue;
    click_ms.push_back(click);
    direct_ms.push_back(direct);
    std::printf("%4d  %15.1f  %17.1f  %5.3f\n", i + 1, click, direct, click / direct);
  }

  std::printf("\n");
  Report("window mapped (fundLupe/reference)", ms_ours, ms_ref, "ms");
  Report("ready (fundLupe/reference)", ready_ours, ready_ref, "ms");
  Report("resident memory once mapped", rss_ours, rss_ref, "KiB");
  Report("CPU time until mapped (main thread)", cpu_ours, cpu_ref, "ms");
  Report("CPU time until ready (main thread)", ready_cpu_ours, ready_cpu_ref, "ms");
  Report("click to xterm mapped (vs direct)", click_ms, direct_ms, "ms");
  XCloseDisplay(display);
  std::remove("/tmp/fundLupe.sh");  // written by the measured starts and searches
  return failures == 0 ? 0 : 1;
}
