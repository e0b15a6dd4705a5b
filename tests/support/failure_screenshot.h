// SPDX-License-Identifier: GPL-3.0-or-later
// What a window or end-to-end test showed when it failed: at its first failed check, the whole
// screen of the test program's own X server is saved as a PNG beside the test program, in
// failures/SUITE.TEST.png (parameters' slashes as underscores), and the output names the file.
// The X server goes with the test program; the picture stays with the build.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Registers the listener; called once in main, after InitGoogleTest.
void SaveAScreenshotOfEachFailure();

// Where a failed test keeps what it shows of its failure: failures/SUITE.TEST followed by the
// extension (".png"), parameters' slashes as underscores.
std::string FailureFilePath(const testing::TestInfo& test, const std::string& extension);

}  // namespace testing_support
