// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on the desktops people use: themes and font resolutions published through
// XSETTINGS, as GNOME, Xfce and others publish them, at start and while the window is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "components/application.h"
#include "form_design.h"
#include "gtk_test_support.h"
#include "test_support.h"
#include "x_window.h"
#include "xsettings_daemon.h"

using components::Application;
using components::Bounds;
using testing_support::Desktop;
using testing_support::NoDisplayReason;
using testing_support::Pump;
using testing_support::XSettingsDaemon;

namespace {

components::Color ToColor(const GdkColor& color) {
  return {static_cast<std::uint8_t>(color.red >> 8), static_cast<std::uint8_t>(color.green >> 8),
          static_cast<std::uint8_t>(color.blue >> 8)};
}

std::string Name(GtkWidget* widget) {
  return gtk_widget_get_name(widget);
}

GtkWidget* Child(components::Control& control) {
  return gtk_bin_get_child(GTK_BIN(control.Handle()));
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
      const std::string theme = "/usr/share/themes/" + desktop.theme + "/gtk-2.0/gtkrc";
      ASSERT_EQ(access(theme.c_str(), R_OK), 0)
          << desktop.theme << " is not installed (scripts/install-deps test installs it)";
    }
    daemon_.Publish(desktop);
    const std::string theme = desktop.theme.empty() ? "Raleigh" : desktop.theme;
    ASSERT_TRUE(testing_support::WaitFor(
        [&] {
          Pump();
          gint dpi = 0;
          gchar* name = nullptr;
          gchar* font = nullptr;
          g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, "gtk-theme-name", &name,
                       "gtk-font-name", &font, nullptr);
          const bool applied = dpi == desktop.dpi * 1024 && name != nullptr && theme == name &&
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
  void ExpectScaledLayout(int dpi) {
    TFormfundLupe& f = *form_;
    const double s = dpi / 96.0;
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
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(f.Handle()), &width, &height);
    expect_near({width, height},
                {static_cast<int>(std::lround(form_design::kClientWidth * s)),
                 static_cast<int>(std::lround(form_design::kClientHeight * s))},
                "client area");
    GtkAllocation a;
    gtk_widget_get_allocation(f.PanelComputer.Handle(), &a);
    expect_near({a.x, a.y, a.width, a.height}, scaled(form_design::kPanel), "panel");
    for (const form_design::Placed& placed : form_design::Controls(f)) {
      gtk_widget_get_allocation(placed.control->Handle(), &a);
      expect_near({a.x, a.y, a.width, a.height}, scaled(placed.bounds),
                  Name(placed.control->Handle()));
    }
    const PangoFontDescription* font = gtk_widget_get_style(Child(f.BitBtnStart))->font_desc;
    EXPECT_STREQ(pango_font_description_get_family(font), "Arial");
    EXPECT_NEAR(pango_font_description_get_size(font) / PANGO_SCALE, 13 * s, 0.5);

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
void ExpectContrast(const GdkColor& text, const GdkColor& background, const std::string& what) {
  EXPECT_GE(components::ContrastRatio(ToColor(text), ToColor(background)), 4.5) << what;
}

void ExpectReadable(TFormfundLupe& f) {
  const GtkStyle* panel = gtk_widget_get_style(f.PanelComputer.Handle());
  for (components::Label* label : {&f.LabelSuchtext, &f.LabelSuchpfad, &f.LabelBefehlGREP}) {
    ExpectContrast(gtk_widget_get_style(label->Handle())->fg[GTK_STATE_NORMAL],
                   panel->bg[GTK_STATE_NORMAL], Name(label->Handle()));
  }
  // A check box's caption stands on the panel while the box is unchecked or checked; under the
  // pointer, and while pressed, on the box GTK paints in the box's prelight colour.
  for (components::CheckBox* box :
       {&f.CheckBoxMitUnterverzeichnissen, &f.CheckBoxSchreibung, &f.CheckBoxMitDateiname,
        &f.CheckBoxRegulaererAusdruck, &f.CheckBoxAdministrator}) {
    const GtkStyle* caption = gtk_widget_get_style(Child(*box));
    ExpectContrast(caption->fg[GTK_STATE_NORMAL], panel->bg[GTK_STATE_NORMAL], Name(box->Handle()));
    ExpectContrast(caption->fg[GTK_STATE_ACTIVE], panel->bg[GTK_STATE_NORMAL],
                   Name(box->Handle()) + " checked");
    ExpectContrast(caption->fg[GTK_STATE_PRELIGHT],
                   gtk_widget_get_style(box->Handle())->bg[GTK_STATE_PRELIGHT],
                   Name(box->Handle()) + " under the pointer");
  }
  // Controls that draw their own background, in the theme's colours.
  const GtkStyle* memo = gtk_widget_get_style(Child(f.MemoAnleitung));
  ExpectContrast(memo->text[GTK_STATE_NORMAL], memo->base[GTK_STATE_NORMAL], "memo");
  for (components::Edit* edit : {&f.EditSuchtext, &f.EditSuchpfad, &f.EditBefehl}) {
    const GtkStyle* style = gtk_widget_get_style(edit->Handle());
    ExpectContrast(style->text[GTK_STATE_NORMAL], style->base[GTK_STATE_NORMAL],
                   Name(edit->Handle()));
  }
  for (components::Button* button :
       {&f.BitBtnStart, &f.ButtonHome, &f.ButtonHomeDokumente, &f.ButtonDialogPfadsuche}) {
    const GtkStyle* caption = gtk_widget_get_style(Child(*button));
    const GtkStyle* face = gtk_widget_get_style(button->Handle());
    for (const GtkStateType state : {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE}) {
      ExpectContrast(caption->fg[state], face->bg[state],
                     Name(button->Handle()) + " state " + std::to_string(state));
    }
  }
  GtkWidget* status = gtk_statusbar_get_message_area(GTK_STATUSBAR(f.StatusBar.Handle()));
  ExpectContrast(gtk_widget_get_style(status)->fg[GTK_STATE_NORMAL],
                 gtk_widget_get_style(f.Handle())->bg[GTK_STATE_NORMAL], "status line");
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
  return name + "At" + std::to_string(info.param.dpi) + "Dpi";
}

class EachDesktop : public OnDesktop, public testing::WithParamInterface<Desktop> {};

TEST_P(EachDesktop, WindowIsScaledReadableAndWhole) {
  Switch(GetParam());
  Open();
  ExpectScaledLayout(GetParam().dpi);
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
// Debian brings. The status bar, which keeps the default font, grows to hold its text whole;
// everything else keeps the design's places.
TEST_F(OnDesktop, StatusBarGrowsToHoldATallerDefaultFont) {
  if (testing_support::RunShell("fc-list 'Noto Sans:style=Regular' family").output.empty()) {
    GTEST_SKIP() << "Noto Sans is not installed (fonts-noto-core): no taller font to test with";
  }
  Switch({"", 96, "Noto Sans 10"});
  Open();
  TFormfundLupe& f = *form_;
  GtkWidget* line = StatusLine(f);
  PangoFont* font = pango_context_load_font(gtk_widget_get_pango_context(line),
                                            gtk_widget_get_style(line)->font_desc);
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
