// SPDX-License-Identifier: GPL-3.0-or-later
// The base of everything a form owns, visible or not, and the event type every control fires.
#pragma once

#include <functional>

namespace components {

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;
};

// An event handler; it gets the component that fired the event.
using NotifyEvent = std::function<void(Component& sender)>;

}  // namespace components
