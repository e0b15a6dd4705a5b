// SPDX-License-Identifier: GPL-3.0-or-later
// The window as designed: places and sizes in pixels at 96 dpi, against which the tests measure
// what GTK lays out.
#pragma once

#include <vector>

#include "Unit1.h"

namespace form_design {

constexpr int kClientWidth = 810;
constexpr int kClientHeight = 479;
constexpr components::Bounds kPanel{18, 8, 776, 440};
constexpr int kStatusBarHeight = 21;
constexpr int kStatusPanelWidth = 800;

struct Placed {
  components::Control* control;
  components::Bounds bounds;  // relative to the panel
};

inline std::vector<Placed> Controls(TFormfundLupe& f) {
  return {
      {&f.CheckBoxMitUnterverzeichnissen, {16, 16, 381, 21}},
      {&f.CheckBoxSchreibung, {16, 48, 420, 21}},
      {&f.CheckBoxMitDateiname, {16, 80, 343, 21}},
      {&f.CheckBoxRegulaererAusdruck, {16, 112, 267, 21}},
      {&f.CheckBoxAdministrator, {16, 144, 246, 21}},
      {&f.LabelSuchtext, {16, 184, 56, 15}},
      {&f.EditSuchtext, {80, 184, 336, 25}},
      {&f.LabelSuchpfad, {16, 232, 59, 15}},
      {&f.EditSuchpfad, {80, 232, 336, 25}},
      {&f.ButtonHomeDokumente, {80, 272, 160, 25}},
      {&f.ButtonHome, {253, 272, 160, 25}},
      {&f.ButtonDialogPfadsuche, {253, 312, 160, 25}},
      {&f.LabelBefehlGREP, {16, 352, 41, 15}},
      {&f.EditBefehl, {80, 352, 672, 25}},
      {&f.BitBtnStart, {80, 400, 80, 25}},
      {&f.ButtonAbbruch, {640, 400, 112, 25}},
      {&f.MemoAnleitung, {440, 24, 320, 321}},
  };
}

}  // namespace form_design
