// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on the desktops people use: themes and font resolutions published through
// XSETTINGS, as GNOME, Xfce and others publish them, at start and while the window is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "components/application.h"
#include "form_design.h"
#include "gtk_test_support.h"
#include "looks.h"
#include "test_support.h"
#include "x_window.h"
#include "xsettings_daemon.h"

// Last: Xlib's macros (None, Bool) would clash with names in the headers above.
#include <gdk/gdkx.h>

using components::Application;
using components::Bounds;
using testing_support::Background;
using testing_support::BackgroundOnTheTheme;
using testing_support::Desktop;
using testing_support::FontOf;
using testing_support::NoDisplayReason;
using testing_support::Pump;
using testing_support::Shown;
using testing_support::TextColor;
using testing_support::XSettingsDaemon;

namespace {

#if GTK_CHECK_VERSION(3, 0, 0)
// The theme GTK draws with where the desktop names none.
constexpr char kDefaultTheme[] = "Adwaita";

bool ThemeInstalled(const std::string& theme) {
  // GTK 3 carries Adwaita, its dark variant and HighContrast in itself.
  for (const char* built_in : {"Adwaita", "Adwaita-dark", "HighContrast"}) {
    if (theme == built_in) return true;
  }
  return access(("/usr/share/themes/" + theme + "/gtk-3.0/gtk.css").c_str(), R_OK) == 0;
}
#else
constexpr char kDefaultTheme[] = "Raleigh";

bool ThemeInstalled(const std::string& theme) {
  return access(("/usr/share/themes/" + theme + "/gtk-2.0/gtkrc").c_str(), R_OK) == 0;
}
#endif

std::string Name(GtkWidget* widget) {
  return gtk_widget_get_name(widget);
}

// A control's caption or text area: its label, also where a holder stands between them.
GtkWidget* Child(components::Control& control) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(control.Handle()));
  return GTK_IS_BIN(child) ? gtk_bin_get_child(GTK_BIN(child)) : child;
}

// The label that shows the status text.
GtkWidget* StatusLine(TFormfundLupe& f) {
  GList* children = gtk_container_get_children(
      GTK_CONTAINER(gtk_statusbar_get_message_area(GTK_STATUSBAR(f.StatusBar.Handle()))));
  GtkWidget* line = GTK_WIDGET(children->data);
  g_list_free(children);
  return line;
}

class OnDesktop : public testing::Test {
 protected:
  // A skip here covers only this function on some versions of googletest (1.12 runs the
  // tests all the same), so each test skips again in SetUp with the reason kept.
  static void SetUpTestSuite() {
    skip_reason_ = NoDisplayReason();
    if (skip_reason_.empty()) skip_reason_ = XSettingsDaemon::UnavailableReason();
    if (!skip_reason_.empty()) return;
    int argc = 0;
    char** argv = nullptr;
    Application::Instance().SetTitle("fundLupe");
    ASSERT_TRUE(Application::Instance().Initialize(argc, argv));
    // A desktop session of the machine's own would publish its settings over ours.
    if (SelectionHasOwner("_XSETTINGS_S0")) {
      skip_reason_ = "another settings manager runs on this display";
    }
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }

  void TearDown() override {
    if (form_) {
      form_->Process.Terminate();
      form_.reset();
      Pump();
      std::remove("/tmp/fundLupe.sh");
    }
  }

  // Publishes the desktop and waits until GTK has applied it.
  void Switch(const Desktop& desktop) {
    if (!desktop.theme.empty()) {
      ASSERT_TRUE(ThemeInstalled(desktop.theme))
          << desktop.theme << " is not installed (scripts/install-deps test installs it)";
    }
    const std::string theme = desktop.theme.empty() ? kDefaultTheme : desktop.theme;
#if GTK_CHECK_VERSION(3, 0, 0)
    // GTK 3 keeps the theme a desktop published last when it publishes none any more: going
    // back to GTK's own theme, a desktop names it.
    daemon_.Publish({theme, desktop.dpi, desktop.font, desktop.window_scale});
#else
    daemon_.Publish(desktop);
#endif
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          Pump();
          gint dpi = 0;
          gchar* name = nullptr;
          gchar* font = nullptr;
          g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, "gtk-theme-name", &name,
                       "gtk-font-name", &font, nullptr);
          // Under a window scale GTK 3 lays fonts out at the unscaled resolution.
          const bool applied = dpi == desktop.dpi * 1024 / desktop.window_scale &&
                               name != nullptr && theme == name &&
                               (desktop.font.empty() || (font != nullptr && desktop.font == font));
          g_free(name);
          g_free(font);
          return applied;
        },
        10000))
        << "GTK did not apply " << theme << " at " << desktop.dpi << " dpi";
    Pump(200);
  }

  void Open() {
    form_ = Application::Instance().CreateForm<TFormfundLupe>();
    form_->Show();
    Pump(300);
  }

  // Every figure of the design at the desktop's scale, to the pixel (rounding may differ by one).
  // The design at the desktop's resolution, in GTK's pixels; under a window scale each of them
  // covers that many screen pixels both ways, so the window covers the screen pixels it covers
  // unscaled at that resolution, scaled once.
  void ExpectScaledLayout(int dpi, int window_scale = 1) {
    TFormfundLupe& f = *form_;
    GdkWindow* window = gtk_widget_get_window(f.Handle());
    ASSERT_NE(window, nullptr);
#if GTK_CHECK_VERSION(3, 0, 0)
    EXPECT_EQ(gdk_window_get_scale_factor(window), window_scale);
#endif
    const std::optional<WindowPlace> on_screen = PlaceOf(GDK_WINDOW_XID(window));
    ASSERT_TRUE(on_screen.has_value());
    EXPECT_NEAR(on_screen->width, std::lround(form_design::kClientWidth * dpi / 96.0),
                window_scale);
    EXPECT_NEAR(on_screen->height, std::lround(form_design::kClientHeight * dpi / 96.0),
                window_scale);
    const double s = dpi / 96.0 / window_scale;
    const auto scaled = [s](Bounds b) {
      return std::vector<int>{
          static_cast<int>(std::lround(b.left * s)), static_cast<int>(std::lround(b.top * s)),
          static_cast<int>(std::lround(b.width * s)), static_cast<int>(std::lround(b.height * s))};
    };
    const auto expect_near = [](const std::vector<int>& actual, const std::vector<int>& expected,
                                const std::string& what) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1) << what << " figure " << i;
      }
    };
    // GTK lays a window out anew on its next frames, which a busy machine draws late.
    const std::vector<int> panel_bounds = scaled(form_design::kPanel);
    testing_support::WaitFor(
        [&] {
          Pump();
          GtkAllocation a;
          gtk_widget_get_allocation(f.PanelComputer.Handle(), &a);
          return std::abs(a.width - panel_bounds[2]) <= 1 &&
                 std::abs(a.height - panel_bounds[3]) <= 1;
        },
        10000);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(f.Handle()), &width, &height);
    expect_near({width, height},
                {static_cast<int>(std::lround(form_design::kClientWidth * s)),
                 static_cast<int>(std::lround(form_design::kClientHeight * s))},
                "client area");
    GtkAllocation a;
    gtk_widget_get_allocation(f.PanelComputer.Handle(), &a);
    expect_near({a.x, a.y, a.width, a.height}, panel_bounds, "panel");
    for (const form_design::Placed& placed : form_design::Controls(f)) {
      gtk_widget_get_allocation(placed.control->Handle(), &a);
      expect_near({a.x, a.y, a.width, a.height}, scaled(placed.bounds),
                  Name(placed.control->Handle()));
    }
    const testing_support::DrawnFont font = FontOf(Child(f.BitBtnStart));
    EXPECT_EQ(font.family, "Arial");
    EXPECT_NEAR(font.pixels, 13 * s, 0.5);

    // The status bar: along the bottom edge, at least its design height, and never lower than
    // its text needs.
    gtk_widget_get_allocation(f.StatusBar.Handle(), &a);
    EXPECT_GE(a.height, std::lround(form_design::kStatusBarHeight * s) - 1);
    EXPECT_EQ(a.y + a.height, height);
    GtkWidget* panel =
        gtk_widget_get_parent(gtk_statusbar_get_message_area(GTK_STATUSBAR(f.StatusBar.Handle())));
    gtk_widget_get_allocation(panel, &a);
    EXPECT_NEAR(a.width, std::lround(form_design::kStatusPanelWidth * s), 1);
  }

  static inline std::string skip_reason_;
  std::unique_ptr<TFormfundLupe> form_;
  XSettingsDaemon daemon_;
};

// Every inked pixel of a label's text lies inside the area GTK draws the label in, which clips
// it: nothing of a caption, a label or the status text is cut. The design's captions end in
// blanks, which have no ink.
void ExpectWhole(GtkWidget* label, const std::string& what) {
  PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  gint x = 0;
  gint y = 0;
  gtk_label_get_layout_offsets(GTK_LABEL(label), &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(label, &a);
  const std::string text = what + ": " + gtk_label_get_text(GTK_LABEL(label));
  EXPECT_GE(x + ink.x, a.x) << text;
  EXPECT_LE(x + ink.x + ink.width, a.x + a.width) << text;
  EXPECT_GE(y + ink.y, a.y) << text;
  EXPECT_LE(y + ink.y + ink.height, a.y + a.height) << text;
  EXPECT_FALSE(pango_layout_is_ellipsized(layout)) << text;
  // And that area lies inside the control that holds the label.
  GtkWidget* parent = gtk_widget_get_parent(label);
  if (!GTK_IS_FIXED(parent)) {
    GtkAllocation p;
    gtk_widget_get_allocation(parent, &p);
    EXPECT_GE(a.x, p.x) << text;
    EXPECT_GE(a.y, p.y) << text;
    EXPECT_LE(a.x + a.width, p.x + p.width) << text;
    EXPECT_LE(a.y + a.height, p.y + p.height) << text;
  }
}

// WCAG 2 AA for normal text.
std::string Hex(components::Color color) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.red, color.green, color.blue);
  return hex;
}

void ExpectContrast(components::Color text, components::Color background, const std::string& what) {
  EXPECT_GE(components::ContrastRatio(text, background), 4.5)
      << what << ": " << Hex(text) << " on " << Hex(background);
}

// A control that the theme draws in its own colours reads here at 4.5:1, or as well as the
// theme draws it in any program where the theme itself chooses less (Arc's pressed button is
// white on blue, 3.1:1): what the design puts under it must not show through its text.
void ExpectReadableAsTheThemeDrawsIt(GtkWidget* text_widget, GtkWidget* control, Shown shown,
                                     const std::string& what) {
  const components::Color text = TextColor(text_widget, shown);
  const components::Color background = Background(control, shown);
  const components::Color on_the_theme = BackgroundOnTheTheme(control, shown);
#if GTK_CHECK_VERSION(3, 0, 0)
  const double least = std::min(4.5, components::ContrastRatio(text, on_the_theme)) - 0.01;
#else
  const double least = 4.5;  // every GTK 2 theme tested draws its controls at 4.5:1 or more
#endif
  EXPECT_GE(components::ContrastRatio(text, background), least)
      << what << ": " << Hex(text) << " on " << Hex(background) << ", on the theme's own "
      << Hex(on_the_theme);
}

void ExpectReadable(TFormfundLupe& f) {
  const components::Color panel = Background(f.PanelComputer.Handle());
  for (components::Label* label : {&f.LabelSuchtext, &f.LabelSuchpfad, &f.LabelBefehlGREP}) {
    ExpectContrast(TextColor(label->Handle()), panel, Name(label->Handle()));
  }
  // A check box's caption stands on the panel while the box is unchecked or checked; under the
  // pointer, and while pressed, on what the box paints in that state.
  for (components::CheckBox* box :
       {&f.CheckBoxMitUnterverzeichnissen, &f.CheckBoxSchreibung, &f.CheckBoxMitDateiname,
        &f.CheckBoxRegulaererAusdruck, &f.CheckBoxAdministrator}) {
    GtkWidget* caption = Child(*box);
    ExpectContrast(TextColor(caption), panel, Name(box->Handle()));
    ExpectContrast(TextColor(caption, Shown::kChecked), panel, Name(box->Handle()) + " checked");
    ExpectContrast(TextColor(caption, Shown::kUnderPointer),
                   Background(box->Handle(), Shown::kUnderPointer),
                   Name(box->Handle()) + " under the pointer");
    // What lies under the caption there is the design's light highlight, whatever the theme
    // would lay: a dark theme's own would swallow the black text.
#if GTK_CHECK_VERSION(3, 0, 0)
    const std::initializer_list<Shown> highlighted = {Shown::kUnderPointer, Shown::kPressed};
#else
    const std::initializer_list<Shown> highlighted = {Shown::kUnderPointer};
#endif
    for (const Shown shown : highlighted) {
      EXPECT_EQ(Hex(Background(box->Handle(), shown)), Hex(components::HighlightOn(panel)))
          << Name(box->Handle()) << (shown == Shown::kPressed ? " pressed" : " under the pointer");
    }
  }
  // Controls that draw their own background, in the theme's colours.
  GtkWidget* memo = Child(f.MemoAnleitung);
  ExpectContrast(TextColor(memo), Background(memo), "memo");
  for (components::Edit* edit : {&f.EditSuchtext, &f.EditSuchpfad, &f.EditBefehl}) {
    ExpectReadableAsTheThemeDrawsIt(edit->Handle(), edit->Handle(), Shown::kAtRest,
                                    Name(edit->Handle()));
  }
  for (components::Button* button :
       {&f.BitBtnStart, &f.ButtonHome, &f.ButtonHomeDokumente, &f.ButtonDialogPfadsuche}) {
    for (const Shown shown : {Shown::kAtRest, Shown::kUnderPointer, Shown::kPressed}) {
      ExpectReadableAsTheThemeDrawsIt(
          Child(*button), button->Handle(), shown,
          Name(button->Handle()) + " state " + std::to_string(static_cast<int>(shown)));
    }
  }
  ExpectContrast(TextColor(StatusLine(f)), Background(f.Handle()), "status line");
}

void ExpectCaptionsWhole(TFormfundLupe& f) {
  for (components::CheckBox* box :
       {&f.CheckBoxMitUnterverzeichnissen, &f.CheckBoxSchreibung, &f.CheckBoxMitDateiname,
        &f.CheckBoxRegulaererAusdruck, &f.CheckBoxAdministrator}) {
    ExpectWhole(Child(*box), Name(box->Handle()));
  }
  for (components::Button* button : {&f.BitBtnStart, &f.ButtonAbbruch, &f.ButtonHome,
                                     &f.ButtonHomeDokumente, &f.ButtonDialogPfadsuche}) {
    ExpectWhole(Child(*button), Name(button->Handle()));
  }
  for (components::Label* label : {&f.LabelSuchtext, &f.LabelSuchpfad, &f.LabelBefehlGREP}) {
    ExpectWhole(label->Handle(), Name(label->Handle()));
  }
  ExpectWhole(StatusLine(f), "status line");
}

}  // namespace

namespace testing_support {
void PrintTo(const Desktop& desktop, std::ostream* out) {
  *out << (desktop.theme.empty() ? "no theme" : desktop.theme) << " at " << desktop.dpi << " dpi";
}
}  // namespace testing_support

namespace {

std::string DesktopName(const testing::TestParamInfo<Desktop>& info) {
  std::string name = info.param.theme.empty() ? "NoTheme" : info.param.theme;
  std::erase(name, '-');
  return name + "At" + std::to_string(info.param.dpi) + "Dpi" +
         (info.param.window_scale != 1 ? "Scale" + std::to_string(info.param.window_scale) : "");
}

class EachDesktop : public OnDesktop, public testing::WithParamInterface<Desktop> {};

TEST_P(EachDesktop, WindowIsScaledReadableAndWhole) {
  // Most of Debian's GTK 3 themes depend on GTK 2's theme engines: a release without GTK 2
  // cannot install them (scripts/install-deps says which), and nobody there runs them.
  const std::string& theme = GetParam().theme;
  if (!theme.empty() && !ThemeInstalled(theme)) {
    GTEST_SKIP() << theme << " is not installed, and scripts/install-deps test installs it "
                 << "wherever the release can";
  }
  Switch(GetParam());
  Open();
  ExpectScaledLayout(GetParam().dpi, GetParam().window_scale);
  ExpectCaptionsWhole(*form_);
  ExpectReadable(*form_);
}

INSTANTIATE_TEST_SUITE_P(Desktops, EachDesktop,
                         testing::Values(Desktop{"", 96}, Desktop{"Adwaita", 96},
                                         Desktop{"Adwaita-dark", 96}, Desktop{"HighContrast", 96},
                                         Desktop{"Greybird", 96}, Desktop{"Adwaita", 120},
                                         Desktop{"Adwaita-dark", 120}, Desktop{"Adwaita", 144},
                                         Desktop{"Adwaita-dark", 144}, Desktop{"Adwaita", 192},
                                         Desktop{"Adwaita-dark", 192}),
                         DesktopName);

#if GTK_CHECK_VERSION(3, 0, 0)
// The GTK 3 themes that Debian packages and people run, light and dark; their entries and
// buttons ask for minimum sizes of their own.
INSTANTIATE_TEST_SUITE_P(Gtk3Themes, EachDesktop,
                         testing::Values(Desktop{"Arc", 96}, Desktop{"Arc-Dark", 96},
                                         Desktop{"Numix", 96}, Desktop{"Yaru", 96},
                                         Desktop{"Yaru-dark", 96}, Desktop{"Materia", 96},
                                         Desktop{"Materia-dark", 96}, Desktop{"Blackbird", 96},
                                         Desktop{"Breeze", 96}, Desktop{"Breeze-Dark", 96},
                                         Desktop{"Greybird-dark", 96}),
                         DesktopName);

// GNOME's HiDPI: an integer window scale of 2, published with Xft/DPI 192.
INSTANTIATE_TEST_SUITE_P(Gtk3WindowScale, EachDesktop,
                         testing::Values(Desktop{"Adwaita", 192, "", 2},
                                         Desktop{"Adwaita-dark", 192, "", 2}),
                         DesktopName);
#endif

// The desktop changes while the window is open and the user is at work in it: the window
// follows at once and keeps everything the user did.
TEST_F(OnDesktop, WindowFollowsAChangeWhileOpenAndKeepsItsState) {
  Switch({"", 96});
  Open();
  TFormfundLupe& f = *form_;
  f.EditSuchtext.SetText("Haus");
  f.CheckBoxSchreibung.SetChecked(false);
  f.CheckBoxAdministrator.SetChecked(true);
  f.EditBefehl.SetText("grep -r von Hand");
  const std::string status = f.StatusBar.Text();
  const std::string path = f.EditSuchpfad.Text();

  // A new theme alone, then new themes with new resolutions, and back.
  for (const Desktop& desktop : {Desktop{"Adwaita", 96}, Desktop{"Adwaita-dark", 192},
                                 Desktop{"HighContrast", 120}, Desktop{"", 96}}) {
    SCOPED_TRACE(DesktopName({desktop, 0}));
    Switch(desktop);
    ExpectScaledLayout(desktop.dpi);
    ExpectCaptionsWhole(f);
    ExpectReadable(f);
    EXPECT_EQ(f.EditSuchtext.Text(), "Haus");
    EXPECT_EQ(f.EditSuchpfad.Text(), path);
    EXPECT_EQ(f.EditBefehl.Text(), "grep -r von Hand");
    EXPECT_FALSE(f.CheckBoxSchreibung.Checked());
    EXPECT_TRUE(f.CheckBoxAdministrator.Checked());
    EXPECT_TRUE(f.CheckBoxMitUnterverzeichnissen.Checked());
    EXPECT_EQ(f.StatusBar.Text(), status);
  }
}

// A desktop whose default font is taller than DejaVu Sans: Noto Sans, which every desktop of
// Debian brings, at 12 points, whose lines are higher than the design's bar with or without
// the frame GTK 2 draws around the text (at 10 points GTK 3's text still fits). The status bar,
// which keeps the default font, grows to hold its text whole; everything else keeps the
// design's places.
TEST_F(OnDesktop, StatusBarGrowsToHoldATallerDefaultFont) {
  if (testing_support::RunShell("fc-list 'Noto Sans:style=Regular' family").output.empty()) {
    GTEST_SKIP() << "Noto Sans is not installed (fonts-noto-core): no taller font to test with";
  }
  Switch({"", 96, "Noto Sans 12"});
  Open();
  TFormfundLupe& f = *form_;
  GtkWidget* line = StatusLine(f);
  PangoFont* font = pango_context_load_font(
      gtk_widget_get_pango_context(line),
      pango_context_get_font_description(gtk_widget_get_pango_context(line)));
  ASSERT_NE(font, nullptr);
  PangoFontDescription* drawn = pango_font_describe(font);
  EXPECT_STREQ(pango_font_description_get_family(drawn), "Noto Sans");
  pango_font_description_free(drawn);
  g_object_unref(font);

  ExpectScaledLayout(96);
  ExpectCaptionsWhole(f);
  GtkAllocation bar;
  gtk_widget_get_allocation(f.StatusBar.Handle(), &bar);
  EXPECT_GT(bar.height, form_design::kStatusBarHeight) << "the bar did not grow";
}

}  // namespace
