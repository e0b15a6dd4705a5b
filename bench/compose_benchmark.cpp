// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of composing the command line as the search text grows, with and without "-E ".
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "command_rules.h"

namespace {

std::string SearchText(std::size_t characters) {
  // Letters, an umlaut (two bytes) and characters the shell treats specially.
  const std::string pieces[] = {"H", "a", "u", "s", "ä", " ", "$", "\"", "\\", "."};
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) text += pieces[i % 10];
  return text;
}

void Compose(benchmark::State& state, std::string_view par_e) {
  const std::string text = SearchText(static_cast<std::size_t>(state.range(0)));
  const OptionFragments fragments{"-r ", "-i ", "-H ", par_e, ""};
  // The loop's variable is the library's token for one round, never read.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    std::string command = ComposeCommand(fragments, text, "/home/user/Dokumente/");
    benchmark::DoNotOptimize(command);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(Compose, with_E, "-E ")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compose, without_E, "")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
