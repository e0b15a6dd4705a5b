// SPDX-License-Identifier: GPL-3.0-or-later
// The real fundLupe window in this process, on the X display of the test run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <gdk/gdkkeysyms.h>

#include "Unit1.h"
#include "command_rules.h"
#include "components/application.h"
#include "components/errors.h"
#include "failure_screenshot.h"
#include "form_design.h"
#include "gtk_test_support.h"
#include "looks.h"
#include "own_processes.h"
#include "own_session.h"
#include "test_support.h"
#include "x_window.h"

using components::Application;
using testing_support::Background;
using testing_support::FindDescendant;
using testing_support::FontOf;
using testing_support::MessageText;
using testing_support::NoDisplayReason;
using testing_support::OnNextDialog;
using testing_support::Pump;
using testing_support::ReadFile;
using testing_support::SendKey;
using testing_support::TempDir;

namespace {

// The home directory of the test run, set up in main: never the /home/user of the captions.
std::string g_home;
constexpr char kStartMessage[] = "Programm fundLupe gestartet. Die Voreinstellungen sind optimal!";

class Window : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
    int argc = 0;
    char** argv = nullptr;
    Application::Instance().SetTitle("fundLupe");
    ASSERT_TRUE(Application::Instance().Initialize(argc, argv));
  }

  void SetUp() override {
    if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
    // The design's figures hold for GTK's own theme and font; a desktop session's settings
    // manager on this display would publish its own (the test command gives them a display
    // without one).
    if (SelectionHasOwner("_XSETTINGS_S0")) {
      GTEST_SKIP() << "a settings manager publishes a desktop's theme and font on this display";
    }
    form_ = Application::Instance().CreateForm<TFormfundLupe>();
    form_->Show();
    Pump();
  }

  void TearDown() override {
    if (!form_) return;
    form_->Process.Terminate();
    form_.reset();
    Pump();
    std::remove("/tmp/fundLupe.sh");
  }

  // The command as composed from what the window shows now.
  std::string Status() const { return form_->StatusBar.Text(); }

  std::unique_ptr<TFormfundLupe> form_;
};

TEST_F(Window, FreshStartShowsTheDefaults) {
  TFormfundLupe& f = *form_;
  EXPECT_EQ(f.Caption(), "fundLupe   (V. 1.0)");
  EXPECT_TRUE(f.CheckBoxMitUnterverzeichnissen.Checked());
  EXPECT_TRUE(f.CheckBoxSchreibung.Checked());
  EXPECT_TRUE(f.CheckBoxMitDateiname.Checked());
  EXPECT_TRUE(f.CheckBoxRegulaererAusdruck.Checked());
  EXPECT_FALSE(f.CheckBoxAdministrator.Checked());
  EXPECT_EQ(f.CheckBoxMitUnterverzeichnissen.Caption(),
            "(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv     ");
  EXPECT_EQ(f.CheckBoxSchreibung.Caption(),
            "(Par. -i) unterscheide nicht zwischen Groß- und Kleinschreibung       ");
  EXPECT_EQ(f.CheckBoxMitDateiname.Caption(),
            "(Par. -H) gibt den Dateinamen vor jedem Treffer aus     ");
  EXPECT_EQ(f.CheckBoxRegulaererAusdruck.Caption(), "(Par. -E) Suche als regulärer Ausdruck     ");
  EXPECT_EQ(f.CheckBoxAdministrator.Caption(), "Suche mit administrativen Rechten     ");
  EXPECT_EQ(f.LabelSuchtext.Caption(), "Suchtext:");
  EXPECT_EQ(f.LabelSuchpfad.Caption(), "Suchpfad:");
  EXPECT_EQ(f.LabelBefehlGREP.Caption(), "Befehl:");
  EXPECT_EQ(f.ButtonHomeDokumente.Caption(), "/home/user/Dokumente");
  EXPECT_EQ(f.ButtonHome.Caption(), "/home/user");
  EXPECT_EQ(f.ButtonDialogPfadsuche.Caption(), "Dialog Pfadsuche");
  EXPECT_EQ(f.BitBtnStart.Caption(), "Start Suche");
  EXPECT_EQ(f.ButtonAbbruch.Caption(), "Ende / Abbruch");
  EXPECT_EQ(f.EditSuchtext.Text(), "...");
  EXPECT_EQ(f.EditSuchpfad.Text(), g_home + "Dokumente/");
  // The raw search text, not yet a pattern; a change message from creation is overwritten.
  EXPECT_EQ(f.EditBefehl.Text(), "grep -r -i -H -E \"...\" " + g_home + "Dokumente/");
  EXPECT_TRUE(f.BitBtnStart.Enabled());
  EXPECT_FALSE(f.ButtonAbbruch.Enabled());
  EXPECT_EQ(Status(), kStartMessage);

  const std::vector<std::string> memo = f.MemoAnleitung.Lines();
  ASSERT_EQ(memo.size(), 19u);
  EXPECT_EQ(memo[0], " Das Programm ist eine stark vereinfachte GUI");
  EXPECT_EQ(memo[1], " des komplexen Befehls \"grep\".");
  EXPECT_EQ(memo[5], " \"grep\" möglich (auch ein anderer Befehl).");
  EXPECT_EQ(memo[8], " Beachte Statuszeile! Beachte längere Laufzeit! ");
  EXPECT_EQ(memo[9], " Wichtig: .<xterm> muss installiert sein!");
  EXPECT_EQ(memo[10], std::string(15, ' ') + ".Präziser Suchpfad kann die Suchzeit");
  EXPECT_EQ(memo[11], std::string(16, ' ') + "erheblich verkürzen! ");
  EXPECT_EQ(memo[12], " Empfehlung: Parameter -E nicht bei Umlauten");
  EXPECT_EQ(memo[13], "   ");
  EXPECT_EQ(memo[17], "");

  // The script exists with its first line and, once chmod has run, is for its owner only.
  f.Process.WaitOnExit();
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), "#!/bin/bash\n");
  struct stat info {};
  ASSERT_EQ(stat("/tmp/fundLupe.sh", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(Window, LayoutMatchesTheDesign) {
  Pump(100);
  TFormfundLupe& f = *form_;
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(f.Handle()), &width, &height);
  EXPECT_EQ(width, 810);
  EXPECT_EQ(height, 479);

  for (const form_design::Placed& e : form_design::Controls(f)) {
    GtkAllocation a;
    gtk_widget_get_allocation(e.control->Handle(), &a);
    EXPECT_EQ(gtk_widget_get_parent(gtk_widget_get_parent(e.control->Handle())),
              f.PanelComputer.Handle());
    EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}),
              (std::vector<int>{e.bounds.left, e.bounds.top, e.bounds.width, e.bounds.height}))
        << gtk_widget_get_name(e.control->Handle());
  }
  GtkAllocation panel;
  gtk_widget_get_allocation(f.PanelComputer.Handle(), &panel);
  EXPECT_EQ((std::vector<int>{panel.x, panel.y, panel.width, panel.height}),
            (std::vector<int>{18, 8, 776, 440}));
  GtkAllocation bar;
  gtk_widget_get_allocation(f.StatusBar.Handle(), &bar);
  EXPECT_EQ((std::vector<int>{bar.x, bar.y, bar.width, bar.height}),
            (std::vector<int>{0, 479 - 21, 810, 21}));
  GtkWidget* status_panel =
      gtk_widget_get_parent(gtk_statusbar_get_message_area(GTK_STATUSBAR(f.StatusBar.Handle())));
  gtk_widget_get_allocation(status_panel, &bar);
  EXPECT_EQ(bar.width, 800);

  // Resizing moves only the status bar.
  gtk_window_resize(GTK_WINDOW(f.Handle()), 1000, 600);
  Pump(200);
  gtk_widget_get_allocation(f.StatusBar.Handle(), &bar);
  EXPECT_EQ(bar.y, 600 - 21);
  GtkAllocation start;
  gtk_widget_get_allocation(f.BitBtnStart.Handle(), &start);
  EXPECT_EQ((std::vector<int>{start.x, start.y, start.width, start.height}),
            (std::vector<int>{80, 400, 80, 25}));
}

// An ordinary sizeable frame: no minimum size beyond a few pixels; made small, it clips the
// controls at their places, and the status bar stays along the bottom edge.
TEST_F(Window, FrameShrinksFreelyAndClipsTheControls) {
  TFormfundLupe& f = *form_;
  Pump(100);
  // WM_NORMAL_HINTS as the X server holds it: flags, 4 obsolete fields, minimum width, height.
  GdkAtom type;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  ASSERT_TRUE(gdk_property_get(gtk_widget_get_window(f.Handle()),
                               gdk_atom_intern_static_string("WM_NORMAL_HINTS"),
                               gdk_atom_intern_static_string("WM_SIZE_HINTS"), 0, glong{18} * 4,
                               FALSE, &type, &format, &length, &data));
  const auto* hints = reinterpret_cast<const gulong*>(data);  // format 32 comes as longs
  ASSERT_GE(length, static_cast<gint>(7 * sizeof(gulong)));
  constexpr gulong kMinimumSize = 1 << 4;
  if (hints[0] & kMinimumSize) {
    EXPECT_LE(hints[5], 8u) << "minimum width";
    EXPECT_LE(hints[6], 8u) << "minimum height";
  }
  g_free(data);

  gtk_window_resize(GTK_WINDOW(f.Handle()), 400, 300);
  Pump(200);
  GtkAllocation a;
  gtk_widget_get_allocation(f.Handle(), &a);
  EXPECT_EQ((std::vector<int>{a.width, a.height}), (std::vector<int>{400, 300}));
  gtk_widget_get_allocation(f.StatusBar.Handle(), &a);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}), (std::vector<int>{0, 279, 400, 21}));
  for (components::Control* control : std::initializer_list<components::Control*>{
           &f.CheckBoxSchreibung, &f.EditBefehl, &f.BitBtnStart, &f.ButtonAbbruch,
           &f.MemoAnleitung}) {
    GtkAllocation before = a;
    gtk_widget_get_allocation(control->Handle(), &before);
    gint width = 0;
    gint height = 0;
    gtk_widget_get_size_request(control->Handle(), &width, &height);
    EXPECT_EQ((std::vector<int>{before.width, before.height}), (std::vector<int>{width, height}))
        << gtk_widget_get_name(control->Handle());
  }
  gtk_widget_get_allocation(f.ButtonAbbruch.Handle(), &a);
  EXPECT_EQ((std::vector<int>{a.x, a.y}), (std::vector<int>{640, 400}));
  gtk_widget_get_allocation(f.PanelComputer.Handle(), &a);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}), (std::vector<int>{18, 8, 776, 440}));
  // The panel's area ends where the status bar begins and clips what lies beyond.
  GtkWidget* area = gtk_widget_get_parent(f.PanelComputer.Handle());
  EXPECT_TRUE(gtk_widget_get_has_window(area));
  gtk_widget_get_allocation(area, &a);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}), (std::vector<int>{0, 0, 400, 279}));
}

TEST_F(Window, PanelColoursFontAndTabOrder) {
  TFormfundLupe& f = *form_;
  const components::Color panel = Background(f.PanelComputer.Handle());
  EXPECT_EQ((std::vector<int>{panel.red, panel.green, panel.blue}),
            (std::vector<int>{192, 220, 192}));
  GtkWidget* text_view = f.MemoAnleitung.FocusWidget();
  const components::Color cream = Background(text_view);
  EXPECT_EQ((std::vector<int>{cream.red, cream.green, cream.blue}),
            (std::vector<int>{255, 251, 240}));
  EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(text_view)));
  EXPECT_EQ(gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(text_view)), GTK_WRAP_WORD);

  for (GtkWidget* widget : {f.LabelSuchtext.Handle(), f.EditSuchtext.Handle(), text_view,
                            gtk_bin_get_child(GTK_BIN(f.BitBtnStart.Handle())),
                            FindDescendant(f.CheckBoxSchreibung.Handle(),
                                           [](GtkWidget* w) { return GTK_IS_LABEL(w); })}) {
    const testing_support::DrawnFont font = FontOf(widget);
    EXPECT_EQ(font.family, "Arial");
    EXPECT_NEAR(font.pixels, 13, 0.05);
  }

  GList* chain = nullptr;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GTK 3 keeps it, deprecated
      ASSERT_TRUE(gtk_container_get_focus_chain(
          GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(f.PanelComputer.Handle()))), &chain));
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::vector<std::string> names;
  for (GList* item = chain; item != nullptr; item = item->next) {
    names.emplace_back(gtk_widget_get_name(GTK_WIDGET(item->data)));
  }
  g_list_free(chain);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "BitBtnStart", "EditBefehl", "EditSuchpfad", "ButtonHome", "ButtonHomeDokumente",
                "CheckBoxMitUnterverzeichnissen", "CheckBoxSchreibung", "EditSuchtext",
                "ButtonAbbruch", "CheckBoxMitDateiname", "ButtonDialogPfadsuche", "MemoAnleitung",
                "CheckBoxRegulaererAusdruck", "CheckBoxAdministrator"}));
}

TEST_F(Window, EachOptionUpdatesTheCommandAndSaysWhatChanged) {
  TFormfundLupe& f = *form_;
  f.EditSuchtext.SetText("Haus");
  struct Case {
    components::CheckBox* box;
    std::string message;
    std::string off_command;
  };
  const std::string path = " " + g_home + "Dokumente/";
  const std::vector<Case> cases = {
      {&f.CheckBoxMitUnterverzeichnissen, "Einstellung für Lesen Unterverzeichnisse geändert.",
       R"(grep -i -H -E "H\W*a\W*u\W*s\W")" + path},
      {&f.CheckBoxSchreibung, "Einstellung für Unterschied Groß- und Kleinschreibung geändert.",
       R"(grep -r -H -E "H\W*a\W*u\W*s\W")" + path},
      {&f.CheckBoxMitDateiname, "Einstellung für Ausgabe Dateiname geändert.",
       R"(grep -r -i -h -E "H\W*a\W*u\W*s\W")" + path},
      {&f.CheckBoxRegulaererAusdruck,
       "Einstellung für regulärer Ausdruck geändert. (Beachte auch Suchtext im Befehl!)",
       R"(grep -r -i -H "Haus")" + path},
  };
  const std::string all_on = R"(grep -r -i -H -E "H\W*a\W*u\W*s\W")" + path;
  for (const Case& c : cases) {
    f.EditBefehl.SetText("von Hand geändert");
    c.box->SetChecked(false);
    EXPECT_EQ(f.EditBefehl.Text(), c.off_command);
    EXPECT_EQ(Status(), c.message);
    c.box->SetChecked(true);
    EXPECT_EQ(f.EditBefehl.Text(), all_on);
    EXPECT_EQ(Status(), c.message);
  }
  f.CheckBoxAdministrator.SetChecked(true);
  EXPECT_EQ(f.EditBefehl.Text(), "sudo " + all_on);
  EXPECT_EQ(Status(), "Einstellung für Suche mit administrativen Rechten geändert.");
  // A click as the user makes it takes the same road.
  gtk_button_clicked(GTK_BUTTON(f.CheckBoxAdministrator.Handle()));
  EXPECT_EQ(f.EditBefehl.Text(), all_on);
}

TEST_F(Window, SearchTextAndPathEditsRecompose) {
  TFormfundLupe& f = *form_;
  f.EditSuchtext.SetText("Haus");
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E "H\W*a\W*u\W*s\W" )" + g_home + "Dokumente/");
  EXPECT_EQ(Status(), "Suchtext geändert.");
  f.EditSuchtext.SetText("");
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E "" )" + g_home + "Dokumente/");
  // Nothing in the text reaches the shell: "$" and the quotes are escaped.
  f.EditSuchtext.SetText("$(id) \"x\"");
  const std::string pattern = R"("\$\W*(\W*i\W*d\W*)\W* \W*\"\W*x\W*\"\W")";
  EXPECT_EQ(f.EditBefehl.Text(), "grep -r -i -H -E " + pattern + " " + g_home + "Dokumente/");

  // Typing into the path field, key by key.
  gtk_widget_grab_focus(f.EditSuchpfad.Handle());
  gtk_editable_set_position(GTK_EDITABLE(f.EditSuchpfad.Handle()), -1);
  const std::string before_typing = "grep -r -i -H -E " + pattern + " " + g_home + "Dokumente/";
  std::string typed;
  for (const guint key : {GDK_KEY_x, GDK_KEY_y}) {
    typed += static_cast<char>(gdk_keyval_to_unicode(key));
    f.StatusBar.SetText("");
    ASSERT_TRUE(SendKey(f.EditSuchpfad.Handle(), key, GdkModifierType(0)));
    Pump(50);
    EXPECT_EQ(Status(),
              "Suchpfad geändert. Präziser Suchpfad verkürzt Suchzeit! Achte auf Groß- und "
              "Kleinschreibung!");
    EXPECT_EQ(f.EditBefehl.Text(), before_typing + typed);
  }
  EXPECT_EQ(f.EditSuchpfad.Text(), g_home + "Dokumente/xy");
}

TEST_F(Window, HomeButtonsPutTheActualHomeIntoThePath) {
  TFormfundLupe& f = *form_;
  int path_changes = 0;
  g_signal_connect(f.EditSuchpfad.Handle(), "changed",
                   G_CALLBACK(+[](GtkEditable*, gpointer n) { ++*static_cast<int*>(n); }),
                   &path_changes);
  f.ButtonHome.Click();
  EXPECT_EQ(f.EditSuchpfad.Text(), g_home);
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E ".\W*.\W*.\W" )" + g_home);
  EXPECT_EQ(Status(), "Suchpfad /home/user eingestellt. Beachte längere Laufzeit!");
  EXPECT_EQ(path_changes, 1);

  // The same button again: no change of the path, but the command is composed anew.
  f.EditBefehl.SetText("von Hand");
  f.StatusBar.SetText("");
  f.ButtonHome.Click();
  EXPECT_EQ(path_changes, 1);
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E ".\W*.\W*.\W" )" + g_home);
  EXPECT_EQ(Status(), "Suchpfad /home/user eingestellt. Beachte längere Laufzeit!");

  f.ButtonHomeDokumente.Click();
  EXPECT_EQ(f.EditSuchpfad.Text(), g_home + "Dokumente/");
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E ".\W*.\W*.\W" )" + g_home + "Dokumente/");
  EXPECT_EQ(Status(),
            "Suchpfad /home/user/Dokumente eingestellt. Präziser Suchpfad verkürzt Suchzeit!");
  EXPECT_EQ(path_changes, 2);
}

// What assistive technology reads: each field named by its label, memo and status as text.
TEST_F(Window, AccessibleNamesAndTexts) {
  TFormfundLupe& f = *form_;
  ASSERT_TRUE(ATK_IS_TEXT(gtk_widget_get_accessible(f.EditSuchtext.Handle())))
      << "the accessibility module is not loaded";
  const std::vector<std::pair<components::Edit*, std::string>> fields = {
      {&f.EditSuchtext, "Suchtext:"}, {&f.EditSuchpfad, "Suchpfad:"}, {&f.EditBefehl, "Befehl:"}};
  for (const auto& [edit, name] : fields) {
    AtkObject* accessible = gtk_widget_get_accessible(edit->Handle());
    const gchar* accessible_name = atk_object_get_name(accessible);
    EXPECT_EQ(accessible_name != nullptr ? accessible_name : "(none)", name);
    AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
    EXPECT_TRUE(atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY)) << name;
    g_object_unref(relations);
  }
  // The instructions have a name of their own and are read from the top.
  AtkObject* memo = gtk_widget_get_accessible(f.MemoAnleitung.FocusWidget());
  ASSERT_TRUE(ATK_IS_TEXT(memo));
  EXPECT_STREQ(atk_object_get_name(memo), "Anleitung");
  // Assistive technology meets the instructions in a scroll pane, as the text scrolls to its
  // caret, in both flavours.
  AtkObject* around = atk_object_get_parent(memo);
  ASSERT_NE(around, nullptr);
  EXPECT_EQ(atk_object_get_role(around), ATK_ROLE_SCROLL_PANE)
      << atk_role_get_name(atk_object_get_role(around));
  EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(memo)), 0);
  gchar* memo_text = atk_text_get_text(ATK_TEXT(memo), 0, -1);
  EXPECT_EQ(std::string(memo_text).rfind(" Das Programm ist eine stark vereinfachte GUI\n", 0), 0u);
  g_free(memo_text);
  AtkObject* status = gtk_widget_get_accessible(f.StatusBar.Handle());
  EXPECT_STREQ(atk_object_get_name(status), kStartMessage);

  // Each status line is a notification that shows anew, once the event that set it is over.
  GList* children = gtk_container_get_children(
      GTK_CONTAINER(gtk_statusbar_get_message_area(GTK_STATUSBAR(f.StatusBar.Handle()))));
  AtkObject* line = gtk_widget_get_accessible(GTK_WIDGET(children->data));
  g_list_free(children);
  EXPECT_EQ(atk_object_get_role(line), ATK_ROLE_NOTIFICATION);
  Pump();
  int shown = 0;
  // The bar itself tells of each new name, the current status line: a screen reader reads the
  // bar on demand by a name it keeps until it is told of another.
  int renamed = 0;
  g_signal_connect(status, "notify::accessible-name",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer n) { ++*static_cast<int*>(n); }),
                   &renamed);
  g_signal_connect(line, "state-change::showing",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, gpointer n) {
                     if (on) ++*static_cast<int*>(n);
                   }),
                   &shown);
  f.CheckBoxSchreibung.SetChecked(false);
  f.EditSuchtext.SetText("Haus");  // two status lines set by one event
  EXPECT_EQ(shown, 0) << "announced before the event was over";
  Pump();
  EXPECT_EQ(shown, 1);
  EXPECT_STREQ(atk_object_get_name(line), "Suchtext geändert.");
  EXPECT_GE(renamed, 1) << "the bar never told of its new name";
  EXPECT_STREQ(atk_object_get_name(status), "Suchtext geändert.");
  f.CheckBoxSchreibung.SetChecked(true);
  Pump();
  EXPECT_EQ(shown, 2);
  EXPECT_STREQ(atk_object_get_name(status),
               "Einstellung für Unterschied Groß- und Kleinschreibung geändert.");
  g_signal_handlers_disconnect_by_data(line, &shown);
  g_signal_handlers_disconnect_by_data(status, &renamed);
}

// --- Directory dialog ------------------------------------------------------------------------

// What a user does in the directory chooser: picks `choice`, waits until the chooser shows it
// selected, then clicks Open. Picking again while the chooser still looks the folder up would
// send it to that folder anew each time (slow under the sanitizers), and an Open clicked amid
// those changes would take the folder instead of the choice; so a pick is repeated only when it
// has not shown after a while (now and then GTK 3 drops it while it loads), and a choice that
// never shows fails the test and cancels the chooser instead of leaving it open for good.
class ChooseFolder {
 public:
  explicit ChooseFolder(std::string choice) : choice_(std::move(choice)) {}

  bool operator()(GtkWidget* dialog) {
    if (!GTK_IS_FILE_CHOOSER(dialog)) {
      ADD_FAILURE() << "unexpected dialog: " << MessageText(dialog);
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      return true;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    const gint64 now = g_get_monotonic_time();
    const gint64 slowdown = testing_support::kSlowdown;
    if (give_up_at_ == 0) give_up_at_ = now + slowdown * 30 * G_USEC_PER_SEC;
    if (picked_at_ == 0 || now - picked_at_ > slowdown * 2 * G_USEC_PER_SEC) {
      gtk_file_chooser_select_filename(chooser, choice_.c_str());
      picked_at_ = now;
      return false;
    }
    gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool shown = selected != nullptr && choice_ == selected;
    g_free(selected);
    if (shown) {
      gtk_button_clicked(
          GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)));
      return true;
    }
    if (now < give_up_at_) return false;
    ADD_FAILURE() << "the chooser never showed " << choice_ << " selected";
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return true;
  }

 private:
  std::string choice_;
  gint64 picked_at_ = 0;
  gint64 give_up_at_ = 0;
};

std::string CurrentFolder(GtkWidget* dialog) {
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  std::string result = folder != nullptr ? folder : "";
  g_free(folder);
  return result;
}

TEST_F(Window, DirectoryDialogPutsTheChoiceInAsOneShellWord) {
  TFormfundLupe& f = *form_;
  TempDir dir;
  const std::string chosen = dir / "Meine Dateien";
  const std::string tricky = dir / "it's $HOME";
  mkdir(chosen.c_str(), 0755);
  mkdir(tricky.c_str(), 0755);

  std::string title;
  std::string opened_at;
  OnNextDialog([&, choose = ChooseFolder(chosen)](GtkWidget* dialog) mutable {
    title = gtk_window_get_title(GTK_WINDOW(dialog));
    // The chooser names its folder only once it has settled on it.
    if (opened_at.empty()) opened_at = CurrentFolder(dialog);
    return !opened_at.empty() && choose(dialog);
  });
  f.ButtonDialogPfadsuche.Click();
  EXPECT_EQ(title, "Select Directory");
  EXPECT_EQ(opened_at, "/");
  EXPECT_EQ(f.EditSuchpfad.Text(), "'" + chosen + "'");
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -i -H -E ".\W*.\W*.\W" ')" + chosen + "'");
  EXPECT_EQ(Status(), "Suchpfad mit Dialog eingestellt. Beachte längere Laufzeit!");

  // The next time it opens where the last choice was made.
  opened_at.clear();
  OnNextDialog([&, choose = ChooseFolder(tricky)](GtkWidget* dialog) mutable {
    if (opened_at.empty()) opened_at = CurrentFolder(dialog);
    return !opened_at.empty() && choose(dialog);
  });
  f.ButtonDialogPfadsuche.Click();
  EXPECT_EQ(opened_at, chosen);
  EXPECT_EQ(f.EditSuchpfad.Text(), ShellQuote(tricky));
}

TEST_F(Window, CancelledDirectoryDialogChangesNothing) {
  TFormfundLupe& f = *form_;
  f.EditBefehl.SetText("von Hand");
  f.StatusBar.SetText("vorher");
  const std::string path_before = f.EditSuchpfad.Text();
  for (const gint answer : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
    OnNextDialog([answer](GtkWidget* dialog) {
      gtk_dialog_response(GTK_DIALOG(dialog), answer);
      return true;
    });
    f.ButtonDialogPfadsuche.Click();
    EXPECT_EQ(f.EditSuchpfad.Text(), path_before);
    EXPECT_EQ(f.EditBefehl.Text(), "von Hand");
    EXPECT_EQ(Status(), "vorher");
  }
}

// GTK's list of recently used files belongs to the user and the desktop: a folder chosen here
// is not put into it, and the list is not written again either, which would drop the entries
// that other programs made more than GTK's maximum age ago.
TEST_F(Window, ChosenFolderLeavesTheRecentlyUsedListAsItWas) {
  TFormfundLupe& f = *form_;
  const std::string data_home = g_home + ".local/share";
  g_mkdir_with_parents(data_home.c_str(), 0700);
  const std::string list = data_home + "/recently-used.xbel";
  const auto bookmark = [](const std::string& file, int days_ago) {
    GDateTime* now = g_date_time_new_now_utc();
    GDateTime* then = g_date_time_add_days(now, -days_ago);
    gchar* stamp = g_date_time_format(then, "%Y-%m-%dT%H:%M:%SZ");
    const std::string when = stamp;
    g_free(stamp);
    g_date_time_unref(then);
    g_date_time_unref(now);
    return "<bookmark href=\"file:///var/tmp/" + file + "\" added=\"" + when + "\" modified=\"" +
           when + "\" visited=\"" + when +
           "\"><info><metadata owner=\"http://freedesktop.org\"><mime:mime-type "
           "type=\"text/plain\"/><bookmark:applications><bookmark:application name=\"Notizen\" "
           "exec=\"&apos;notizen %u&apos;\" modified=\"" +
           when + "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n";
  };
  const std::string before =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\" "
      "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
      "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
      bookmark("alt.txt", 40) + bookmark("neu.txt", 1) + "</xbel>\n";
  testing_support::WriteFile(list, before);

  // GTK writes its list some time after a change, when its manager says it changed.
  bool changed = false;
  g_signal_connect_swapped(gtk_recent_manager_get_default(), "changed",
                           G_CALLBACK(+[](bool* flag) { *flag = true; }), &changed);
  TempDir dir;
  OnNextDialog(ChooseFolder(dir.path()));
  f.ButtonDialogPfadsuche.Click();
  ASSERT_EQ(f.EditSuchpfad.Text(), "'" + dir.path() + "'");
  const gint64 give_up_at =
      g_get_monotonic_time() + gint64{testing_support::kSlowdown} * 10 * G_USEC_PER_SEC;
  while (!changed && g_get_monotonic_time() < give_up_at) Pump(10);
  g_signal_handlers_disconnect_by_data(gtk_recent_manager_get_default(), &changed);
  EXPECT_TRUE(changed) << "the chooser did not tell GTK's recent files of the choice";
  EXPECT_EQ(ReadFile(list), before);
}

// A folder the user went into, with nothing in it selected: Open takes that folder.
TEST_F(Window, DirectoryGoneIntoIsTakenWithNothingSelected) {
  TFormfundLupe& f = *form_;
  TempDir dir;
  const std::string inside = dir / "hinein";
  mkdir(inside.c_str(), 0755);
  mkdir((inside + "/darunter").c_str(), 0755);  // what could be selected, and is not
  bool went_in = false;
  const gint64 give_up_at =
      g_get_monotonic_time() + gint64{testing_support::kSlowdown} * 30 * G_USEC_PER_SEC;
  OnNextDialog([&](GtkWidget* dialog) {
    if (CurrentFolder(dialog).empty()) return false;
    if (!went_in) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), inside.c_str());
      went_in = true;
      return false;
    }
    const bool in_time = g_get_monotonic_time() < give_up_at;
    if (CurrentFolder(dialog) != inside && in_time) return false;
    gtk_file_chooser_unselect_all(GTK_FILE_CHOOSER(dialog));
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(
        GTK_DIALOG(dialog), in_time ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL)));
    return true;
  });
  f.EditSuchpfad.SetText("/vorher");
  f.ButtonDialogPfadsuche.Click();
  EXPECT_EQ(f.EditSuchpfad.Text(), "'" + inside + "'");
}

// Typed into the location field and taken with Open, or with Enter as a keyboard user takes it:
// Open is the chooser's default, also with the focus in that field.
TEST_F(Window, DirectoryTypedIntoTheLocationFieldIsTaken) {
  TFormfundLupe& f = *form_;
  TempDir dir;
  const std::string target = dir / "getippt";
  mkdir(target.c_str(), 0755);
  struct Way {
    std::string typed;
    bool with_enter;
  };
  for (const Way& way :
       {Way{target, false}, Way{target + "/", false}, Way{target, true}, Way{target + "/", true}}) {
    // Named, for the watcher below to take them (a lambda cannot take a structured binding in
    // every compiler the suite is built with).
    const std::string& typed = way.typed;
    const bool with_enter = way.with_enter;
    int ticks = 0;
    bool typed_in = false;
    const gint64 give_up_at =
        g_get_monotonic_time() + gint64{testing_support::kSlowdown} * 30 * G_USEC_PER_SEC;
    const guint watcher = OnNextDialog([&](GtkWidget* dialog) {
      ++ticks;
      // A user types once the chooser shows its folder: it looks the folder up in the
      // background, and what it does once it has it (a new list, the focus on it) must not come
      // after the typing.
      if (CurrentFolder(dialog).empty()) return false;
      GtkWidget* location = FindDescendant(
          dialog, [](GtkWidget* w) { return GTK_IS_ENTRY(w) && gtk_widget_get_mapped(w); });
      if (location == nullptr) {
        // What typing "/" does: the chooser opens its location field.
        GtkWidget* chooser = FindDescendant(dialog, [](GtkWidget* w) {
          return g_signal_lookup("location-popup", G_OBJECT_TYPE(w)) != 0;
        });
        g_signal_emit_by_name(chooser, "location-popup", "/");
        return false;
      }
      if (!typed_in) {
        gtk_entry_set_text(GTK_ENTRY(location), typed.c_str());
        typed_in = true;
      }
      // Open or Enter, with the focus in the field typed into, as often as the chooser needs to
      // settle; give up rather than hang.
      gtk_widget_grab_focus(location);
      const bool in_time = g_get_monotonic_time() < give_up_at;
      if (with_enter && in_time) {
        SendKey(location, GDK_KEY_Return);
      } else {
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(
            GTK_DIALOG(dialog), in_time ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL)));
      }
      return false;
    });
    f.EditSuchpfad.SetText("/vorher");
    f.ButtonDialogPfadsuche.Click();
    g_source_remove(watcher);
    EXPECT_EQ(f.EditSuchpfad.Text(), "'" + target + "'")
        << "typed: " << typed << (with_enter ? ", then Enter" : ", then Open") << "; ticks "
        << ticks;
  }
}

std::string AccessibleText(components::Edit& edit) {
  AtkObject* accessible = gtk_widget_get_accessible(edit.Handle());
  gchar* text = atk_text_get_text(ATK_TEXT(accessible), 0, -1);
  std::string result = text != nullptr ? text : "(none)";
  g_free(text);
  return result;
}

bool IsUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// A Latin-1 folder name (old backups, FAT media): GTK can hold no such bytes, so the field shows
// them as $'\xHH' pieces, which bash turns back into the very bytes.
TEST_F(Window, FolderNameThatIsNotUtf8IsShownReadablyAndSearchedExactly) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();  // the start-up chmod
  TempDir dir;
  const std::string folder = dir / "\xE4rger";
  mkdir(folder.c_str(), 0755);
  testing_support::WriteFile(folder + "/fund.txt", "Haus am See\n");
  // A terminal that runs the script it is given and keeps what it prints.
  TempDir bin;
  testing_support::WriteFile(
      bin / "xterm", "#!/bin/sh\nfor last; do :; done\nexec \"$last\" > " + bin / "out" + " 2>&1\n",
      0755);
  const std::string saved_path = testing_support::EnvironmentVariable("PATH");
  setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);

  std::optional<testing_support::CapturedStandardError> standard_error(std::in_place);
  // Chosen in the folder list. (GTK remembers in HOME whether its location field was open; an
  // open one would hand back the name as shown, with "(invalid encoding)", not the folder.)
  std::remove((g_home + ".config/gtk-2.0/gtkfilechooser.ini").c_str());
  OnNextDialog(ChooseFolder(folder));
  f.ButtonDialogPfadsuche.Click();
  EXPECT_EQ(f.EditSuchpfad.Text(), "'" + dir.path() + "/'$'\\xe4''rger'");
  f.EditSuchtext.SetText("Haus");
  EXPECT_EQ(f.EditBefehl.Text(),
            R"(grep -r -i -H -E "H\W*a\W*u\W*s\W" ')" + dir.path() + "/'$'\\xe4''rger'");
  for (components::Edit* edit : {&f.EditSuchpfad, &f.EditBefehl}) {
    EXPECT_TRUE(IsUtf8(edit->Text())) << edit->Text();
    EXPECT_EQ(AccessibleText(*edit), edit->Text());
    // Drawn, selected and copied as a user would.
    gtk_widget_grab_focus(edit->Handle());
    gtk_editable_select_region(GTK_EDITABLE(edit->Handle()), 0, -1);
    gtk_editable_copy_clipboard(GTK_EDITABLE(edit->Handle()));
    gtk_widget_queue_draw(edit->Handle());
    Pump(50);
  }
  const std::string logged = standard_error->Text();
  standard_error.reset();
  EXPECT_EQ(logged, "");

  f.BitBtnStart.Click();
  const bool done = testing_support::WaitFor(
      [&] { return ReadFile(bin / "out").find("Ende Skript") != std::string::npos; }, 5000);
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_TRUE(done) << ReadFile(bin / "out");
  EXPECT_NE(ReadFile(bin / "out").find("\n" + folder + "/fund.txt:Haus am See\n"),
            std::string::npos)
      << ReadFile(bin / "out");
}

// --- Start, abort and the general error display ----------------------------------------------

// Whether assistive technology meets a Tab stop in a message box's text: where it does, Orca 51
// passes over the text when the box opens.
bool BoxTextIsFocusable(GtkWidget* dialog) {
  bool focusable = false;
  GList* parts = gtk_container_get_children(
      GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* part = parts; part != nullptr; part = part->next) {
    if (!GTK_IS_LABEL(part->data)) continue;
    AtkStateSet* states =
        atk_object_ref_state_set(gtk_widget_get_accessible(GTK_WIDGET(part->data)));
    focusable = focusable || atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE);
    g_object_unref(states);
  }
  g_list_free(parts);
  return focusable;
}

TEST_F(Window, IncompleteInputIsRefusedBeforeAnythingHappens) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();
  components::Edit* fields[] = {&f.EditSuchpfad, &f.EditSuchtext, &f.EditBefehl};
  for (components::Edit* field : fields) {
    const std::string before = field->Text();
    field->SetText("");
    f.StatusBar.SetText("vorher");
    std::string text;
    std::string title;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool text_focusable = true;
    OnNextDialog([&](GtkWidget* dialog) {
      text = MessageText(dialog);
      title = gtk_window_get_title(GTK_WINDOW(dialog));
      g_object_get(dialog, "message-type", &type, nullptr);
      text_focusable = BoxTextIsFocusable(dialog);
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      return true;
    });
    f.BitBtnStart.Click();
    EXPECT_EQ(text, "Fehler: Eingaben unvollständig!");
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    EXPECT_FALSE(text_focusable);
    EXPECT_EQ(Status(), "vorher");
    EXPECT_FALSE(f.ButtonAbbruch.Enabled());
    EXPECT_FALSE(f.Process.Running());
    EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), "#!/bin/bash\n");
    field->SetText(before);
  }
}

// A platform error in a handler: shown with the general error display; OK skips the rest of
// the handler and the program goes on.
TEST_F(Window, ErrorInAHandlerIsShownAndOkCarriesOn) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();
  TempDir empty;
  const std::string saved_path = testing_support::EnvironmentVariable("PATH");
  setenv("PATH", empty.path().c_str(), 1);
  f.EditSuchtext.SetText("Haus");
  std::string text;
  std::string title;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  int default_response = 0;
  OnNextDialog([&](GtkWidget* dialog) {
    text = MessageText(dialog);
    title = gtk_window_get_title(GTK_WINDOW(dialog));
    g_object_get(dialog, "message-type", &type, nullptr);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    default_response = ok != nullptr && cancel != nullptr && gtk_widget_has_default(ok);
    gtk_button_clicked(GTK_BUTTON(ok));
    return true;
  });
  f.BitBtnStart.Click();
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_EQ(text,
            "Executable not found: \"xterm\".\n\nPress OK to ignore and risk data corruption.\n"
            "Press Cancel to kill the program.");
  EXPECT_EQ(title, "fundLupe");
  EXPECT_EQ(type, GTK_MESSAGE_ERROR);
  EXPECT_TRUE(default_response) << "OK and Cancel, OK the default";
  // The script was written and the abort button enabled before the terminal failed; the start
  // message never came.
  EXPECT_TRUE(f.ButtonAbbruch.Enabled());
  EXPECT_EQ(Status(), "Suchtext geändert.");
  EXPECT_NE(ReadFile("/tmp/fundLupe.sh").find("\ngrep -r -i -H -E \"H\\W*a\\W*u\\W*s\\W\" "),
            std::string::npos);
  // The window still reacts.
  f.ButtonAbbruch.Click();
  EXPECT_FALSE(f.ButtonAbbruch.Enabled());
  EXPECT_EQ(Status(), "Ende / Abbruch angefordert.");
}

// A panel that goes before the window holding its widget is shown: showing the window must not
// call back into the panel. (The sanitizer build stops at such a use of freed memory.)
TEST(Panel, GoneBeforeItsWindowIsShownIsNotCalledBack) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
  int argc = 0;
  char** argv = nullptr;
  ASSERT_TRUE(Application::Instance().Initialize(argc, argv));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  {
    auto panel = std::make_unique<components::Panel>();
    components::Button button;
    panel->Place(button, {8, 8, 80, 25}, 1);
    gtk_container_add(GTK_CONTAINER(window), panel->Handle());
  }
  gtk_widget_show_all(window);
  Pump(50);
  EXPECT_TRUE(gtk_widget_get_realized(window));
  gtk_widget_destroy(window);
}

// Instructions longer than their box keep the box, their text clipped there: a memo that asked
// for its whole text's height would push below the panel, over the controls under it.
TEST(Memo, TextLongerThanItsBoxKeepsTheBox) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
  int argc = 0;
  char** argv = nullptr;
  ASSERT_TRUE(Application::Instance().Initialize(argc, argv));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  components::Panel panel;
  components::Memo memo;
  panel.Place(memo, {8, 8, 200, 60}, 1);
  memo.SetLines({"Erste Zeile der Anleitung, die lang genug ist, um umzubrechen.", "2", "3", "4",
                 "5", "6", "7", "8", "9", "10", "11", "12", "Letzte Zeile"});
  gtk_container_add(GTK_CONTAINER(window), panel.Handle());
  gtk_widget_show_all(window);
  // Until GTK has laid out the whole text, which it does from idle callbacks after the map.
  GtkTextView* view = GTK_TEXT_VIEW(memo.FocusWidget());
  GtkTextIter last;
  gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(view), &last);
  GdkRectangle end{};
  const auto box = [&memo] {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(memo.Handle(), &allocation);
    return allocation;
  };
  const gint64 give_up_at = g_get_monotonic_time() + gint64{10} * G_USEC_PER_SEC;
  do {
    Pump();
    gtk_text_view_get_iter_location(view, &last, &end);
  } while ((end.y < 60 || box().height <= 1) && g_get_monotonic_time() < give_up_at);
  Pump();
  EXPECT_GT(end.y, 60) << "the text is longer than the box";
  EXPECT_EQ(box().height, 60);
  EXPECT_EQ(box().width, 200);
  gtk_widget_destroy(window);
}

TEST(ErrorDisplay, TextAddsAFullStopOnlyWhereMissing) {
  EXPECT_EQ(Application::ErrorDisplayText("Disk Full"),
            "Disk Full.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the "
            "program.");
  EXPECT_EQ(Application::ErrorDisplayText("Done."),
            "Done.\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the "
            "program.");
}

TEST(ErrorDisplayDeathTest, CancelOrEscapeEndsTheProgramWithStatusZero) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const gint answer : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
    EXPECT_EXIT(
        {
          int argc = 0;
          char** argv = nullptr;
          Application::Instance().SetTitle("fundLupe");
          if (!Application::Instance().Initialize(argc, argv)) std::_Exit(3);
          auto form = Application::Instance().CreateForm<TFormfundLupe>();
          form->Show();
          form->Process.WaitOnExit();
          setenv("PATH", "/nonexistent", 1);
          OnNextDialog([answer](GtkWidget* dialog) {
            if (MessageText(dialog).rfind("Executable not found: \"xterm\".", 0) != 0) {
              std::_Exit(5);  // some other box
            }
            gtk_dialog_response(GTK_DIALOG(dialog), answer);
            return true;
          });
          form->BitBtnStart.Click();
          std::_Exit(4);  // not reached when the answer ends the program
        },
        testing::ExitedWithCode(0), "");
  }
  std::remove("/tmp/fundLupe.sh");  // the child's
}

// A second error while the general error display is up (raised by what runs while the box waits
// for its answer): the program can no longer be trusted to go on, and ends at once with status
// 0, instead of stacking a second box on the first.
TEST(ErrorDisplayDeathTest, ASecondErrorWhileItIsUpEndsTheProgramWithStatusZero) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int argc = 0;
        char** argv = nullptr;
        Application::Instance().SetTitle("fundLupe");
        if (!Application::Instance().Initialize(argc, argv)) std::_Exit(3);
        const auto error_boxes = [] {
          int shown = 0;
          GList* toplevels = gtk_window_list_toplevels();
          for (GList* item = toplevels; item != nullptr; item = item->next) {
            shown +=
                GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data));
          }
          g_list_free(toplevels);
          return shown;
        };
        OnNextDialog([&](GtkWidget*) {
          OnNextDialog([&](GtkWidget*) {
            if (error_boxes() > 1) std::_Exit(5);  // a second box over the first
            return false;
          });
          Application::Instance().RunGuarded(
              [] { throw components::PlatformError("Invalid file handle"); });
          std::_Exit(6);  // the second error was shown and answered
          return true;
        });
        Application::Instance().RunGuarded([] { throw components::PlatformError("Disk Full"); });
        std::_Exit(4);  // the first error was answered
      },
      testing::ExitedWithCode(0), "");
}

// A write that cannot complete (here: over the file-size limit, as on a full disk) reads
// "Disk Full" in the general error display; OK skips the rest of the start and the window goes
// on.
TEST_F(Window, ScriptThatCannotBeWrittenReadsDiskFullAndOkCarriesOn) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();
  f.EditSuchtext.SetText("Haus");
  f.StatusBar.SetText("vorher");
  std::string text;
  OnNextDialog([&](GtkWidget* dialog) {
    text = MessageText(dialog);
    gtk_button_clicked(
        GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)));
    return true;
  });
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit tiny{16, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &tiny);
  f.BitBtnStart.Click();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_TRUE(text.starts_with("Disk Full.\n\nPress OK to ignore")) << text;
  EXPECT_FALSE(f.ButtonAbbruch.Enabled());
  EXPECT_FALSE(f.Process.Running());
  EXPECT_EQ(Status(), "vorher");
  f.CheckBoxSchreibung.SetChecked(false);
  EXPECT_EQ(f.EditBefehl.Text(), R"(grep -r -H -E "H\W*a\W*u\W*s\W" )" + g_home + "Dokumente/");
}

// --- Long use, bad input, and what children inherit --------------------------------------

std::size_t ResidentBytes() {
  std::size_t size_pages = 0;
  std::size_t resident_pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%zu %zu", &size_pages, &resident_pages) != 2) {
    ADD_FAILURE() << "no /proc/self/statm";
  }
  if (statm != nullptr) std::fclose(statm);
  return resident_pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Option toggles, text edits and path-button clicks as a long session of a user would bring
// them; after each the command is what the options and fields compose, and memory stays put.
TEST_F(Window, TenThousandActionsKeepTheCommandRightAndMemoryFlat) {
  TFormfundLupe& f = *form_;
  components::CheckBox* boxes[] = {&f.CheckBoxMitUnterverzeichnissen, &f.CheckBoxSchreibung,
                                   &f.CheckBoxMitDateiname, &f.CheckBoxRegulaererAusdruck,
                                   &f.CheckBoxAdministrator};
  const std::string texts[] = {
      "Haus",           "Bär", "a",       "", "$(id) `id` \"x\" \\", "Straße 12", "€ und 😀",
      "H-a-u-s am See", "x\\", "'quoted'"};
  // After every action the command is the one the rules make of the fields as they are then
  // (what the rules make of them is the other tests' matter).
  const auto command_of_the_fields = [&f] {
    return ComposeCommand({f.CheckBoxMitUnterverzeichnissen.Checked() ? "-r " : "",
                           f.CheckBoxSchreibung.Checked() ? "-i " : "",
                           f.CheckBoxMitDateiname.Checked() ? "-H " : "-h ",
                           f.CheckBoxRegulaererAusdruck.Checked() ? "-E " : "",
                           f.CheckBoxAdministrator.Checked() ? "sudo " : ""},
                          f.EditSuchtext.Text(), f.EditSuchpfad.Text());
  };
  unsigned long step = 0;
  int mismatches = 0;
  const auto act = [&](int count) {
    for (int i = 0; i < count; ++i, ++step) {
      switch (step % 4) {
        case 0:
          gtk_button_clicked(GTK_BUTTON(boxes[step / 4 % 5]->Handle()));
          break;
        case 1:
          f.EditSuchtext.SetText(texts[step / 4 % 10] + std::to_string(step % 7));
          break;
        case 2:
          (step / 4 % 2 ? f.ButtonHome : f.ButtonHomeDokumente).Click();
          break;
        case 3:
          f.EditSuchpfad.SetText(step / 4 % 3 ? "/var/tmp/" : "'/tmp/ein Ordner'");
          break;
      }
      if (f.EditBefehl.Text() != command_of_the_fields() && ++mismatches < 5) {
        ADD_FAILURE() << "step " << step << ": " << f.EditBefehl.Text();
      }
      if (step % 200 == 0) Pump();
    }
  };
  // A theme's transitions (GTK 3's Adwaita has them) draw for as long as they last, and the
  // images of those frames wait in a pool that grows for a while and then is emptied: on a busy
  // machine that growth passes for a leak. Without them memory follows the actions alone.
  GtkSettings* settings = gtk_widget_get_settings(f.Handle());
  gboolean animations = TRUE;
  g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
  g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
  act(2000);  // warm up: caches of fonts, styles and layouts fill once
  // A leak grows in every round of 10,000 actions; a cache that fills late in one of them. The
  // sanitizers' quarantine keeps freed memory: one round there.
  const int rounds = testing_support::kAddressSanitizer ? 1 : 2;
  long least_growth = 0;
  for (int round = 1; round <= rounds; ++round) {
    Pump(50);
    const std::size_t before = ResidentBytes();
    act(10000);
    Pump(50);
    const std::size_t after = ResidentBytes();
    const long growth = static_cast<long>(after) - static_cast<long>(before);
    least_growth = round == 1 ? growth : std::min(least_growth, growth);
    std::printf("resident memory: %zu KiB before, %zu KiB after 10,000 actions\n", before / 1024,
                after / 1024);
  }
  g_object_set(settings, "gtk-enable-animations", animations, nullptr);
  EXPECT_EQ(mismatches, 0);
  if (!testing_support::kAddressSanitizer) {
    EXPECT_LT(least_growth, 1024 * 1024);
  }
}

// GTK cuts a field's text at 65,535 characters without a word: a cut command is never run.
TEST_F(Window, ACommandTooLongForItsFieldIsNeverRun) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();
  std::string long_text;
  for (int i = 0; i < 20000; ++i) long_text += static_cast<char>('a' + i % 26);

  // Without -E the command of a 20,000-character text fits.
  f.CheckBoxRegulaererAusdruck.SetChecked(false);
  f.EditSuchtext.SetText(long_text);
  EXPECT_EQ(f.EditBefehl.Text(), "grep -r -i -H \"" + long_text + "\" " + g_home + "Dokumente/");
  EXPECT_FALSE(f.EditBefehl.TextWasCut());

  // With -E its pattern is four times as long and does not.
  f.CheckBoxRegulaererAusdruck.SetChecked(true);
  std::string long_pattern;
  for (const char letter : long_text) long_pattern.append(1, letter).append("\\W*");
  long_pattern.replace(long_pattern.size() - 1, 1, "");  // the last letter: "\W", no "*"
  const std::string whole = "grep -r -i -H -E \"" + long_pattern + "\" " + g_home + "Dokumente/";
  ASSERT_GT(whole.size(), 65535u);
  EXPECT_LT(f.EditBefehl.Text().size(), whole.size());
  EXPECT_TRUE(whole.starts_with(f.EditBefehl.Text()));
  f.StatusBar.SetText("vorher");
  std::string text;
  std::string title;
  OnNextDialog([&](GtkWidget* dialog) {
    text = MessageText(dialog);
    title = gtk_window_get_title(GTK_WINDOW(dialog));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return true;
  });
  f.BitBtnStart.Click();
  EXPECT_EQ(text, "Fehler: Befehl zu lang! Bitte Suchtext oder Suchpfad kürzen.");
  EXPECT_EQ(title, "Information");
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), "#!/bin/bash\n");
  EXPECT_FALSE(f.Process.Running());
  EXPECT_FALSE(f.ButtonAbbruch.Enabled());
  EXPECT_EQ(Status(), "vorher");
}

// Keys pressed in a field as the user presses them.
void PressKeys(components::Edit& field, std::initializer_list<std::pair<guint, int>> keys) {
  gtk_widget_grab_focus(field.Handle());
  for (const auto& [key, modifiers] : keys) {
    ASSERT_TRUE(SendKey(field.Handle(), key, GdkModifierType(modifiers)));
  }
  Pump(20);
}

// Once the command was cut, no edit inside it makes it runnable: only a command that replaces
// it whole, composed or typed over all of it, or emptying the field.
TEST_F(Window, ACutCommandStaysRefusedUntilItIsReplacedWhole) {
  TFormfundLupe& f = *form_;
  f.Process.WaitOnExit();
  std::string long_text;
  for (int i = 0; i < 16400; ++i) long_text += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* message;  // what Start says then; none: it starts the search
  };
  constexpr char kTooLong[] = "Fehler: Befehl zu lang! Bitte Suchtext oder Suchpfad kürzen.";
  const std::vector<Case> cases = {
      {"a keystroke that inserts nothing",
       [&] {
         PressKeys(f.EditBefehl, {{GDK_KEY_Home, 0}, {GDK_KEY_space, 0}});
       },
       kTooLong},
      {"deleting one character",
       [&] {
         PressKeys(f.EditBefehl, {{GDK_KEY_End, 0}, {GDK_KEY_BackSpace, 0}});
       },
       kTooLong},
      {"typing at the end",
       [&] {
         PressKeys(f.EditBefehl, {{GDK_KEY_End, 0}, {GDK_KEY_BackSpace, 0}, {GDK_KEY_x, 0}});
       },
       kTooLong},
      {"selecting all and typing a new command",
       [&] {
         PressKeys(f.EditBefehl, {{GDK_KEY_Home, 0},
                                  {GDK_KEY_a, GDK_CONTROL_MASK},
                                  {GDK_KEY_t, 0},
                                  {GDK_KEY_r, 0},
                                  {GDK_KEY_u, 0},
                                  {GDK_KEY_e, 0}});
       },
       nullptr},
      {"emptying the field",
       [&] {
         PressKeys(f.EditBefehl, {{GDK_KEY_a, GDK_CONTROL_MASK}, {GDK_KEY_Delete, 0}});
       },
       "Fehler: Eingaben unvollständig!"},
      {"a search text whose command fits", [&] { f.EditSuchtext.SetText("Haus"); }, nullptr},
  };
  for (const Case& c : cases) {
    f.EditSuchtext.SetText("...");
    f.EditSuchtext.SetText(long_text);
    ASSERT_TRUE(f.EditBefehl.TextWasCut());
    const std::string cut = f.EditBefehl.Text();
    c.edit();
    std::string text;
    const guint watch = OnNextDialog([&](GtkWidget* dialog) {
      text = MessageText(dialog);
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
      return true;
    });
    std::remove("/tmp/fundLupe.sh");
    f.BitBtnStart.Click();
    if (text.empty()) g_source_remove(watch);
    EXPECT_EQ(text, c.message != nullptr ? c.message : "") << c.name;
    const std::string script = ReadFile("/tmp/fundLupe.sh");
    EXPECT_EQ(script.find(cut.substr(0, 100)), std::string::npos) << c.name << ": cut command";
    if (c.message == nullptr) {
      EXPECT_NE(script.find("\n" + f.EditBefehl.Text() + "\n"), std::string::npos) << c.name;
      EXPECT_TRUE(f.Process.Running()) << c.name;
    } else {
      EXPECT_TRUE(script.empty()) << c.name << ": a script of " << script.size() << " bytes";
    }
    f.Process.Terminate();
  }
}

// Text with line breaks pasted into a one-line field keeps its first line only, so that no
// second line can turn into a second pattern or a second command in the script.
TEST_F(Window, PastedLineBreaksKeepOnlyTheFirstLine) {
  TFormfundLupe& f = *form_;
  for (const char* pasted : {"Haus\nBoot", "Haus\r\nBoot\r\n", "Haus\n"}) {
    for (components::Edit* field : {&f.EditSuchtext, &f.EditSuchpfad, &f.EditBefehl}) {
      field->SetText("");
      GtkClipboard* clipboard = gtk_widget_get_clipboard(field->Handle(), GDK_SELECTION_CLIPBOARD);
      gtk_clipboard_set_text(clipboard, pasted, -1);
      Pump(20);
      gtk_editable_paste_clipboard(GTK_EDITABLE(field->Handle()));
      Pump(50);
      EXPECT_EQ(field->Text(), "Haus") << testing::PrintToString(pasted);
      if (field != &f.EditBefehl) {
        EXPECT_EQ(f.EditBefehl.Text(),
                  R"(grep -r -i -H -E "H\W*a\W*u\W*s\W" )" + f.EditSuchpfad.Text());
      }
    }
  }
}

// Stand-ins for chmod and xterm that note their process number and then become a plain
// program, whose open files can be read from /proc while it lives. It lives until the test has
// read them and ends it: a stand-in that ended on its own after a while was gone before a slow
// build (the sanitizers on a busy machine) had its window up to look.
class Children : public Window {
 protected:
  void SetUp() override {
    saved_path_ = std::getenv("PATH");
    mkdir((bin_ / "bin").c_str(), 0755);
    for (const char* name : {"chmod", "xterm"}) {
      testing_support::WriteFile(bin_ / "bin/" + name,
                                 "#!/bin/sh\necho $$ > " + bin_ / name + ".pid\nexec sleep 600\n",
                                 0755);
    }
    setenv("PATH", (bin_ / "bin:" + saved_path_).c_str(), 1);
    Window::SetUp();
  }
  void TearDown() override {
    Window::TearDown();
    setenv("PATH", saved_path_.c_str(), 1);
  }

  // 'S' once sleep waits in its timer; while it starts up it is running or reading from disk,
  // and may hold files of its own for a moment (the dynamic loader's, the locale archive).
  static char StateOf(const std::string& pid) {
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
  }

  // The open file descriptors of the stand-in once it sleeps, each with its target; then the
  // stand-in is ended, as the real program would end.
  std::map<std::string, std::string> OpenFilesOf(const std::string& name) {
    std::string pid;
    const bool running = testing_support::WaitFor(
        [&] {
          pid = ReadFile(bin_ / name + ".pid");
          if (!pid.empty() && pid.back() == '\n') pid.pop_back();
          char exe[256] = {};
          return !pid.empty() &&
                 readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof exe - 1) > 0 &&
                 std::string(exe).ends_with("/sleep") && StateOf(pid) == 'S';
        },
        5000);
    EXPECT_TRUE(running) << name << " did not start";
    if (!running) return {};
    std::map<std::string, std::string> files = FilesIn("/proc/" + pid + "/fd");
    kill(std::stoi(pid), SIGTERM);
    return files;
  }

  static std::map<std::string, std::string> FilesIn(const std::string& directory) {
    std::map<std::string, std::string> files;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return files;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      char target[512] = {};
      if (readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target - 1) > 0)
        files[entry->d_name] = target;
    }
    closedir(dir);
    return files;
  }

  std::map<std::string, std::string> OwnStandardStreams() {
    auto own = FilesIn("/proc/self/fd");
    std::erase_if(own, [](const auto& file) { return file.first.size() > 1 || file.first > "2"; });
    return own;
  }

  TempDir bin_;
  std::string saved_path_;
};

// The terminal and chmod get the program's own standard streams and nothing else of it: no X
// connection, no script file, no pipe.
TEST_F(Children, GetOnlyTheProgramsStandardStreams) {
  TFormfundLupe& f = *form_;
  ASSERT_GT(FilesIn("/proc/self/fd").size(), 3u) << "the test process holds more than 0-2";
  EXPECT_EQ(OpenFilesOf("chmod"), OwnStandardStreams());
  f.Process.WaitOnExit();

  f.CheckBoxAdministrator.SetChecked(true);
  f.EditSuchtext.SetText("Haus");
  f.BitBtnStart.Click();
  EXPECT_EQ(OpenFilesOf("xterm"), OwnStandardStreams());
  // With administrative rights the command in the script's sixth line runs grep through sudo,
  // which asks for the password on the terminal it runs in.
  const std::string script = ReadFile("/tmp/fundLupe.sh");
  std::size_t line_start = 0;
  for (int line = 1; line < 6; ++line) line_start = script.find('\n', line_start) + 1;
  EXPECT_EQ(script.substr(line_start, 10), "sudo grep ") << script;
}

}  // namespace

int main(int argc, char** argv) {
  // A session of the tests' own, whose home the directory chooser and GTK's recent files want.
  // A death test's child runs main again; it keeps its parent's session, since it ends without
  // cleaning up.
  const bool death_test_child = std::any_of(argv, argv + argc, [](const char* argument) {
    return std::string_view(argument).starts_with("--gtest_internal_run_death_test");
  });
  std::optional<testing_support::OwnSession> session;
  if (death_test_child || testing_support::OnlyListsTests(argc, argv)) {
    const char* home = std::getenv("HOME");
    g_home = home != nullptr ? home : "";
  } else {
    testing_support::ContainTestProgram(argv);
    session.emplace();
    g_home = session->home();
  }
  // Load the accessibility implementation, as a desktop with a screen reader does; GTK 3 has
  // it built in. The tests read it in the process: no bridge to an accessibility bus.
#if GTK_CHECK_VERSION(3, 0, 0)
  setenv("NO_AT_BRIDGE", "1", 1);
#else
  setenv("GTK_MODULES", "gail", 1);
#endif
  testing::InitGoogleTest(&argc, argv);
  testing_support::SaveAScreenshotOfEachFailure();
  return RUN_ALL_TESTS();
}
