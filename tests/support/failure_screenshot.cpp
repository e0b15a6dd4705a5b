// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure_screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace testing_support {
namespace {

// The screen of the display as a PNG; false where there is no display or no picture. The test
// programs' X servers have a screen of 24 bits, a byte for each colour.
bool SaveScreen(const std::string& path) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  bool saved = false;
  if (image != nullptr) {
    const std::unique_ptr<GdkPixbuf, void (*)(gpointer)> pixbuf(
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, attributes.width, attributes.height),
        g_object_unref);
    if (pixbuf) {
      guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
      const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
      for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          guchar* out =
              pixels + static_cast<std::ptrdiff_t>(y) * stride + 3 * static_cast<std::ptrdiff_t>(x);
          out[0] = static_cast<guchar>((pixel & image->red_mask) >> 16);
          out[1] = static_cast<guchar>((pixel & image->green_mask) >> 8);
          out[2] = static_cast<guchar>(pixel & image->blue_mask);
        }
      }
      saved = gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", nullptr, nullptr) != FALSE;
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return saved;
}

std::string PathFor(const testing::TestInfo& test) {
  return FailureFilePath(test, ".png");
}

class ScreenshotOnFailure : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    test_ = &test;
    taken_ = false;
  }

  // A picture of an earlier run's failure goes once the test passes.
  void OnTestEnd(const testing::TestInfo& test) override {
    if (!taken_) std::remove(PathFor(test).c_str());
  }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    // GoogleTest holds its lock here: the test comes from OnTestStart, not from asking it.
    if (taken_ || test_ == nullptr || !result.failed()) return;
    taken_ = true;
    mkdir("failures", 0755);
    const std::string path = PathFor(*test_);
    char* here = realpath(".", nullptr);
    const std::string shown = (here != nullptr ? std::string(here) + "/" : std::string()) + path;
    std::free(here);
    if (SaveScreen(path)) std::printf("The screen at this failure: %s\n", shown.c_str());
  }

  const testing::TestInfo* test_ = nullptr;
  bool taken_ = false;
};

}  // namespace

std::string FailureFilePath(const testing::TestInfo& test, const std::string& extension) {
  std::string name = std::string(test.test_suite_name()) + "." + test.name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "failures/" + name + extension;
}

void SaveAScreenshotOfEachFailure() {
  testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
}

}  // namespace testing_support
