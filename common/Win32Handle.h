/*
 * Owns one Windows handle: the destructor and Reset close it, a move hands it on and leaves the
 * source as INVALID_HANDLE_VALUE, and copies are not allowed.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace qvr {

// Sole owner of one Windows handle (a port, an event, a thread).
class Win32Handle {
 public:
  Win32Handle() = default;
  explicit Win32Handle(HANDLE handle) : handle_(handle) {}
  Win32Handle(Win32Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Win32Handle& operator=(Win32Handle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  Win32Handle(const Win32Handle&) = delete;
  Win32Handle& operator=(const Win32Handle&) = delete;
  ~Win32Handle() { Reset(); }

  HANDLE Get() const { return handle_; }
  // Null and INVALID_HANDLE_VALUE both count as closed, since Windows calls fail with one or the
  // other.
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (IsOpen()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace qvr
