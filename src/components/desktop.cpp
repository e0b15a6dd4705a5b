// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include "appearance.h"

namespace components {

double DesktopScale() {
  gint dpi = 0;  // in 1024ths of a dot per inch
  g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, nullptr);
  return ScaleForDpi(dpi / 1024.0);
}

double ScreenPixelScale() {
#if GTK_CHECK_VERSION(3, 10, 0)
  return DesktopScale() * gdk_window_get_scale_factor(gdk_get_default_root_window());
#else
  return DesktopScale();
#endif
}

DesktopWatch::DesktopWatch(std::function<void()> changed)
    : changed_(std::move(changed)), settings_(gtk_settings_get_default()) {
  // GTK's own reaction to the setting runs first (notify runs its class handler before ours), so
  // its fonts have the new resolution when we are called.
  g_signal_connect(settings_, "notify::gtk-xft-dpi",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<DesktopWatch*>(self)->changed_();
                   }),
                   this);
}

DesktopWatch::~DesktopWatch() {
  g_signal_handlers_disconnect_matched(settings_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       this);
}

}  // namespace components
