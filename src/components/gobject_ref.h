// SPDX-License-Identifier: GPL-3.0-or-later
// Owning reference to a GObject, released when the owner goes away.
#pragma once

#include <glib-object.h>

#include <utility>

namespace components {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over one full reference that the caller owns.
  explicit GObjectRef(T* object) : object_(object) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~GObjectRef() { reset(); }

  T* get() const { return object_; }
  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

}  // namespace components
