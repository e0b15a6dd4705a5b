// SPDX-License-Identifier: GPL-3.0-or-later
// The fundLupe window: options, search text and path, the grep command line, and the search
// that runs it in a terminal.
#pragma once

#include "components/controls.h"
#include "components/dialogs.h"
#include "components/process.h"

// The controls are members by value, while a panel or form they are placed in keeps only plain
// pointers to them. They are destroyed before the base Form, whose destructor then destroys the
// GTK window; by then each control has disconnected its signals.
class TFormfundLupe : public components::Form {
 public:
  TFormfundLupe();

  components::Button BitBtnStart;
  components::Button ButtonDialogPfadsuche;
  components::Button ButtonAbbruch;
  components::Button ButtonHomeDokumente;
  components::Button ButtonHome;
  components::CheckBox CheckBoxMitDateiname;
  components::CheckBox CheckBoxRegulaererAusdruck;
  components::CheckBox CheckBoxAdministrator;
  components::CheckBox CheckBoxSchreibung;
  components::CheckBox CheckBoxMitUnterverzeichnissen;
  components::Edit EditSuchtext;
  components::Edit EditSuchpfad;
  components::Edit EditBefehl;
  components::Label LabelSuchtext;
  components::Label LabelSuchpfad;
  components::Label LabelBefehlGREP;
  components::Memo MemoAnleitung;
  components::Panel PanelComputer;
  // The member takes its type's name, so inside the class the type must be written with its
  // namespace.
  components::Process Process;
  components::SelectDirectoryDialog SelectDirectoryDialog;
  components::StatusBar StatusBar;

  // The handlers fit NotifyEvent. Control::Fire runs a bound one under RunGuarded, so an exception
  // opens the error box instead of passing through GTK.
  void BitBtnStartClick(components::Component& Sender);
  void ButtonAbbruchClick(components::Component& Sender);
  void ButtonHomeClick(components::Component& Sender);
  void ButtonHomeDokumenteClick(components::Component& Sender);
  void ButtonDialogPfadsucheClick(components::Component& Sender);
  void CheckBoxAdministratorChange(components::Component& Sender);
  void CheckBoxMitDateinameChange(components::Component& Sender);
  void CheckBoxMitUnterverzeichnissenChange(components::Component& Sender);
  void CheckBoxRegulaererAusdruckChange(components::Component& Sender);
  void CheckBoxSchreibungChange(components::Component& Sender);
  // Edit::SetText also sets off OnChange when the text differs, but assigning the text already
  // held sets off nothing.
  void EditSuchpfadChange(components::Component& Sender);
  void EditSuchtextChange(components::Component& Sender);
  void FormCreate(components::Component& Sender);
  // Puts the command line composed from the options, search text and path into EditBefehl.
  void Befehl(components::Component& Sender);
};
