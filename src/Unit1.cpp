// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "command_rules.h"
#include "components/errors.h"
#include "search_script.h"
#include "search_terminal.h"

#include "../resources/fundLupe_icon.h"

namespace {

// Option fragments of the command, set from the check boxes.
std::string ParR;
// A fragment carries its own trailing blank, so the fragments can be strung together as they are;
// an option that is off is an empty string.
std::string ParI;
// Not empty when its box is unticked: it then holds "-h " instead of "-H ".
std::string ParH;
std::string ParE;
std::string ParSudo;

// The search script, tied to its path when the window is created.
components::TextFile SkriptDatei;

// The command given to the terminal for each search. The screen reader's route knows it word for
// word (resources/vorlesen/xterm), and the end-to-end tests check it (kTerminalWords).
const std::string kTerminalCommand =
    std::string("xterm -hold -sb -right -geometry 180x50 -e ") + kScriptRunPath;

// Built anew for each call, so the command follows the current values. The order is that of the
// struct's members, with sudo last although it leads the command; all five are strings, so
// swapping two would still compile.
OptionFragments Fragments() {
  return {ParR, ParI, ParH, ParE, ParSudo};
}

// Writes the script; a script that cannot be opened leaves nothing to run, so we end.
void WriteScript(const std::function<void()>& write) {
  // Only a failed open is handled here; any other exception passes on to the caller.
  try {
    write();
  } catch (const components::FileOpenError&) {
    components::ShowMessageBox(
        "Skript fundLupe.sh kann nicht anlegen werden! Bitte Verzeichnisse und Rechte prüfen!", "",
        components::MessageIcon::Information);
    // Callers never get control back after a failed open, which is why they check no result.
    // std::exit does not unwind the stack, so the window object held by main is not destroyed.
    std::exit(0);
  }
}

}  // namespace

// Works in three steps: place the controls, give them their design values, then wire the handlers.
// The live start values and the script come later, in FormCreate.
TFormfundLupe::TFormfundLupe() {
  SetCaption("fundLupe   (V. 1.0)");
  SetClientSize(810, 479);
  SetIcon(kFundLupeIconRgb, kFundLupeIconSize);

  PanelComputer.SetName("PanelComputer");
  PanelComputer.SetColor({192, 220, 192});
  PanelComputer.SetFont("Arial", 13);
  // Bounds are left, top, width and height in design pixels, and those of the controls below count
  // from the panel's corner: the start button at (80, 400) lies at (98, 408) in the window. The
  // start-up benchmark clicks at a place worked out from these numbers and its reference window
  // repeats them, so a move here has to be made there too.
  AddPanel(PanelComputer, {18, 8, 776, 440});

  const auto place = [this](components::Control& control, const char* name,
                            components::Bounds bounds, int tab_order) {
    control.SetName(name);
    PanelComputer.Place(control, bounds, tab_order);
  };
  // The calls follow the layout, while the last number gives the tab order: 0 to 13, each used
  // once, beginning with the start button, the command and the path. The labels pass 0 as well.
  place(CheckBoxMitUnterverzeichnissen, "CheckBoxMitUnterverzeichnissen", {16, 16, 381, 21}, 5);
  place(CheckBoxSchreibung, "CheckBoxSchreibung", {16, 48, 420, 21}, 6);
  place(CheckBoxMitDateiname, "CheckBoxMitDateiname", {16, 80, 343, 21}, 9);
  place(CheckBoxRegulaererAusdruck, "CheckBoxRegulaererAusdruck", {16, 112, 267, 21}, 12);
  place(CheckBoxAdministrator, "CheckBoxAdministrator", {16, 144, 246, 21}, 13);
  place(LabelSuchtext, "LabelSuchtext", {16, 184, 56, 15}, 0);
  place(EditSuchtext, "EditSuchtext", {80, 184, 336, 25}, 7);
  place(LabelSuchpfad, "LabelSuchpfad", {16, 232, 59, 15}, 0);
  place(EditSuchpfad, "EditSuchpfad", {80, 232, 336, 25}, 2);
  place(ButtonHomeDokumente, "ButtonHomeDokumente", {80, 272, 160, 25}, 4);
  place(ButtonHome, "ButtonHome", {253, 272, 160, 25}, 3);
  place(ButtonDialogPfadsuche, "ButtonDialogPfadsuche", {253, 312, 160, 25}, 10);
  place(LabelBefehlGREP, "LabelBefehlGREP", {16, 352, 41, 15}, 0);
  place(EditBefehl, "EditBefehl", {80, 352, 672, 25}, 1);
  place(BitBtnStart, "BitBtnStart", {80, 400, 80, 25}, 0);
  place(ButtonAbbruch, "ButtonAbbruch", {640, 400, 112, 25}, 8);
  place(MemoAnleitung, "MemoAnleitung", {440, 24, 320, 321}, 11);

  CheckBoxMitUnterverzeichnissen.SetCaption(
      "(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv     ");
  CheckBoxMitUnterverzeichnissen.SetChecked(true);
  CheckBoxSchreibung.SetCaption(
      "(Par. -i) unterscheide nicht zwischen Groß- und Kleinschreibung       ");
  CheckBoxSchreibung.SetChecked(true);
  CheckBoxMitDateiname.SetCaption("(Par. -H) gibt den Dateinamen vor jedem Treffer aus     ");
  CheckBoxMitDateiname.SetChecked(true);
  CheckBoxRegulaererAusdruck.SetCaption("(Par. -E) Suche als regulärer Ausdruck     ");
  CheckBoxRegulaererAusdruck.SetChecked(true);
  CheckBoxAdministrator.SetCaption("Suche mit administrativen Rechten     ");
  LabelSuchtext.SetCaption("Suchtext:");
  LabelSuchtext.SetFocusControl(EditSuchtext);
  EditSuchtext.SetText("...");
  LabelSuchpfad.SetCaption("Suchpfad:");
  LabelSuchpfad.SetFocusControl(EditSuchpfad);
  EditSuchpfad.SetText("/home/user/Dokumente");
  ButtonHomeDokumente.SetCaption("/home/user/Dokumente");
  ButtonHome.SetCaption("/home/user");
  ButtonDialogPfadsuche.SetCaption("Dialog Pfadsuche");
  LabelBefehlGREP.SetCaption("Befehl:");
  LabelBefehlGREP.SetFocusControl(EditBefehl);
  EditBefehl.SetText("grep -r -i -H \"...\" /home/user/Dokumente");
  BitBtnStart.SetCaption("Start Suche");
  ButtonAbbruch.SetCaption("Ende / Abbruch");
  MemoAnleitung.SetColor({255, 251, 240});
  // No label points to the memo as one does to each edit field, so it gets its name here.
  MemoAnleitung.SetAccessibleName("Anleitung");
  // The benchmark's reference window shows the same text as a single string; both have to change
  // together if the two windows are to paint the same.
  MemoAnleitung.SetLines({
      " Das Programm ist eine stark vereinfachte GUI",
      " des komplexen Befehls \"grep\".",
      " Es ist selbsterklärend und intuitiv bedienbar.",
      " Alle Eingabefelder sind editierbar und damit",
      " ist eine individuelle Anpassung des Befehls",
      " \"grep\" möglich (auch ein anderer Befehl).",
      " Die Suchergebnisse werden im Terminal-Fenster",
      " dargestellt. Skript wird in /tmp angelegt.",
      " Beachte Statuszeile! Beachte längere Laufzeit! ",
      " Wichtig: .<xterm> muss installiert sein!",
      "               .Präziser Suchpfad kann die Suchzeit",
      "                erheblich verkürzen! ",
      " Empfehlung: Parameter -E nicht bei Umlauten",
      "   ",
      " Gewidmet allen, die im Heuhaufen",
      " ihrer Dateien die Nadel suchen.",
      " Danke für Hinweise und Geduld!",
      "",
      " Mit Sorgfalt gebaut und gepflegt.",
  });

  StatusBar.SetName("StatusBar");
  StatusBar.SetHeight(21);
  StatusBar.SetPanelWidth(800);
  SetStatusBar(StatusBar);

  SelectDirectoryDialog.SetTitle("Select Directory");
  SelectDirectoryDialog.SetInitialDir("/");

  // Wired last: the texts above are the controls' design values and set off nothing.
  const auto handler = [this](void (TFormfundLupe::*method)(Component&)) {
    // The inner lambda copies the method pointer because the outer one is gone when the
    // constructor returns. It also keeps the form's address, so the form must stay where it is
    // while its controls can raise events.
    return [this, method](Component& sender) { (this->*method)(sender); };
  };
  BitBtnStart.OnClick = handler(&TFormfundLupe::BitBtnStartClick);
  ButtonAbbruch.OnClick = handler(&TFormfundLupe::ButtonAbbruchClick);
  ButtonHome.OnClick = handler(&TFormfundLupe::ButtonHomeClick);
  ButtonHomeDokumente.OnClick = handler(&TFormfundLupe::ButtonHomeDokumenteClick);
  ButtonDialogPfadsuche.OnClick = handler(&TFormfundLupe::ButtonDialogPfadsucheClick);
  CheckBoxAdministrator.OnChange = handler(&TFormfundLupe::CheckBoxAdministratorChange);
  CheckBoxMitDateiname.OnChange = handler(&TFormfundLupe::CheckBoxMitDateinameChange);
  CheckBoxMitUnterverzeichnissen.OnChange =
      handler(&TFormfundLupe::CheckBoxMitUnterverzeichnissenChange);
  CheckBoxRegulaererAusdruck.OnChange = handler(&TFormfundLupe::CheckBoxRegulaererAusdruckChange);
  CheckBoxSchreibung.OnChange = handler(&TFormfundLupe::CheckBoxSchreibungChange);
  EditSuchpfad.OnChange = handler(&TFormfundLupe::EditSuchpfadChange);
  EditSuchtext.OnChange = handler(&TFormfundLupe::EditSuchtextChange);
  // Only registered here; FormCreate does not run as part of the constructor.
  OnCreate = handler(&TFormfundLupe::FormCreate);
}

void TFormfundLupe::FormCreate(Component& /*Sender*/) {
  // These values mirror the boxes ticked in the constructor: four on, sudo off. A fragment
  // otherwise changes only in its box's handler, so a new default has to be set in both places.
  ParR = "-r ";
  ParI = "-i ";
  ParH = "-H ";
  ParE = "-E ";
  ParSudo.clear();
  EditSuchtext.SetText("...");
  EditSuchpfad.SetText(HomeDocumentsSearchPath());
  // Comes after both fields because it reads them. The change handlers are already wired, so
  // setting the command and the status text last makes the start values stand.
  EditBefehl.SetText(InitialCommand(Fragments(), EditSuchtext.Text(), EditSuchpfad.Text()));
  // Until a search starts, Process holds only the chmod below, which the button must not end.
  ButtonAbbruch.SetEnabled(false);

  SkriptDatei.Assign(kScriptPath);
  // Needs the path assigned just above, which later searches rely on as well, and has to come
  // before the chmod, which needs an existing file.
  WriteScript([] { WriteStartupScript(SkriptDatei); });

  // Mode 700 lets the owner read, write and run the script and gives others nothing. The terminal
  // runs the script by its path, so it needs the execute bit; BitBtnStartClick does not set it
  // again.
  Process.SetCommandLine(std::string("chmod 700 ") + kScriptPath);
  Process.Execute();

  StatusBar.SetText("Programm fundLupe gestartet. Die Voreinstellungen sind optimal!");
}

// Composes the whole command from the fragments and both fields, so whatever was typed into the
// command field by hand is lost. With -r, -i and -H on, -E off, text abc and path /home it gives:
// grep -r -i -H "abc" /home
void TFormfundLupe::Befehl(Component& /*Sender*/) {
  EditBefehl.SetText(ComposeCommand(Fragments(), EditSuchtext.Text(), EditSuchpfad.Text()));
}

// --- Options ---------------------------------------------------------------------------------

void TFormfundLupe::CheckBoxMitUnterverzeichnissenChange(Component& Sender) {
  // The fragment has to be set before Befehl, which reads it through Fragments. The other option
  // handlers keep the same order.
  ParR = CheckBoxMitUnterverzeichnissen.Checked() ? "-r " : "";
  Befehl(Sender);
  StatusBar.SetText("Einstellung für Lesen Unterverzeichnisse geändert.");
}

void TFormfundLupe::CheckBoxSchreibungChange(Component& Sender) {
  ParI = CheckBoxSchreibung.Checked() ? "-i " : "";
  Befehl(Sender);
  StatusBar.SetText("Einstellung für Unterschied Groß- und Kleinschreibung geändert.");
}

void TFormfundLupe::CheckBoxMitDateinameChange(Component& Sender) {
  // The off state needs an explicit "-h ", since a recursive grep prints file names by default.
  ParH = CheckBoxMitDateiname.Checked() ? "-H " : "-h ";
  Befehl(Sender);
  StatusBar.SetText("Einstellung für Ausgabe Dateiname geändert.");
}

void TFormfundLupe::CheckBoxRegulaererAusdruckChange(Component& Sender) {
  // This changes the pattern as well as the option: a text of n characters, from two on, grows by
  // 3 * (n - 1) + 2 bytes and ends in \W. "Haus" thus becomes 4 + 9 + 2 = 15 bytes. The status
  // text points to this.
  ParE = CheckBoxRegulaererAusdruck.Checked() ? "-E " : "";
  Befehl(Sender);
  StatusBar.SetText(
      "Einstellung für regulärer Ausdruck geändert. (Beachte auch Suchtext im Befehl!)");
}

void TFormfundLupe::CheckBoxAdministratorChange(Component& Sender) {
  // Goes in front of grep. The script runs inside the terminal window, so sudo can ask for a
  // password there.
  ParSudo = CheckBoxAdministrator.Checked() ? "sudo " : "";
  Befehl(Sender);
  StatusBar.SetText("Einstellung für Suche mit administrativen Rechten geändert.");
}

// --- Search text and path --------------------------------------------------------------------

void TFormfundLupe::EditSuchtextChange(Component& Sender) {
  Befehl(Sender);
  StatusBar.SetText("Suchtext geändert.");
}

void TFormfundLupe::EditSuchpfadChange(Component& Sender) {
  // Unlike the search text, the path enters the command exactly as typed, after one blank. The
  // shell therefore splits it at blanks: "/etc /usr" names two places, and a folder with a blank
  // in its name needs quotes.
  Befehl(Sender);
  StatusBar.SetText(
      "Suchpfad geändert. Präziser Suchpfad verkürzt Suchzeit! Achte auf Groß- und "
      "Kleinschreibung!");
}

void TFormfundLupe::ButtonHomeDokumenteClick(Component& Sender) {
  EditSuchpfad.SetText(HomeDocumentsSearchPath());
  // Called outright, so the command is rebuilt even if the path was already this one. The status
  // text follows last and replaces any that EditSuchpfadChange has set.
  Befehl(Sender);
  StatusBar.SetText(
      "Suchpfad /home/user/Dokumente eingestellt. Präziser Suchpfad verkürzt Suchzeit!");
}

void TFormfundLupe::ButtonHomeClick(Component& Sender) {
  EditSuchpfad.SetText(HomeSearchPath());
  Befehl(Sender);
  StatusBar.SetText("Suchpfad /home/user eingestellt. Beachte längere Laufzeit!");
}

void TFormfundLupe::ButtonDialogPfadsucheClick(Component& Sender) {
  // A cancelled dialog leaves path, command and status text as they were.
  if (!SelectDirectoryDialog.Execute()) return;
  // The dialog gives a bare file name, while the field holds shell text. Quoting keeps it one
  // word: /home/a b becomes '/home/a b'. Bytes that are not UTF-8 come out as escapes, so the
  // field gets valid text.
  EditSuchpfad.SetText(ShellQuote(SelectDirectoryDialog.FileName()));
  Befehl(Sender);
  StatusBar.SetText("Suchpfad mit Dialog eingestellt. Beachte längere Laufzeit!");
}

// --- Search ----------------------------------------------------------------------------------

void TFormfundLupe::BitBtnStartClick(Component& /*Sender*/) {
  // Only the command is run, yet text and path must be filled in too, even for a command written
  // by hand.
  if (EditSuchpfad.Text().empty() || EditSuchtext.Text().empty() || EditBefehl.Text().empty()) {
    components::ShowMessageBox("Fehler: Eingaben unvollständig!", "Information",
                               components::MessageIcon::Information);
    return;
  }
  if (EditBefehl.TextWasCut()) {
    // The field could not hold the whole command: never run a part of it.
    components::ShowMessageBox("Fehler: Befehl zu lang! Bitte Suchtext oder Suchpfad kürzen.",
                               "Information", components::MessageIcon::Information);
    return;
  }
  // One Process object serves both the chmod and the terminal, so its command line tells which of
  // them is still running.
  if (Process.Running()) {
    if (Process.CommandLine() == kTerminalCommand) {
      // Its bash may still be reading the script: leave both alone.
      components::ShowMessageBox(
          "Das Terminal-Fenster der letzten Suche ist noch offen. Bitte erst schließen oder "
          "Ende / Abbruch drücken!",
          "Information", components::MessageIcon::Information);
      return;
    }
    // The object has to be free before it is given a new command, and the script must be
    // executable before the terminal starts it.
    Process.WaitOnExit();  // the start-up chmod, a matter of milliseconds
  }
  // Takes the command field as it stands, so changes made by hand count.
  WriteScript([this] { WriteSearchScript(SkriptDatei, EditBefehl.Text()); });
  ButtonAbbruch.SetEnabled(true);
  Process.SetCommandLine(kTerminalCommand);
  // The X toolkit looks for a program's class defaults along this path when the program starts, so
  // it has to be set before Execute.
  Process.SetChildVariable("XFILESEARCHPATH", TerminalClassDefaultsPath());
  Process.Execute();
  StatusBar.SetText(
      "Suche gestartet. Gedrückte Maustaste im Terminal-Fenster hält Suche an! Click auf x im "
      "Terminal-Fenster beendet Suche!   ><>");
}

void TFormfundLupe::ButtonAbbruchClick(Component& /*Sender*/) {
  // Ends the terminal, not this program. The button is enabled only by a started search, so the
  // start-up chmod is never what gets ended here.
  Process.Terminate();
  ButtonAbbruch.SetEnabled(false);
  StatusBar.SetText("Ende / Abbruch angefordert.");
}
