// Stand-in for CEF: the reference-counted base of every CEF object.
#ifndef CEFSIM_INCLUDE_CEF_BASE_H_
#define CEFSIM_INCLUDE_CEF_BASE_H_

#include <atomic>
#include <cstdint>

#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // True when this call dropped the last reference and deleted the object.
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() {}
};

// The counter behind IMPLEMENT_REFCOUNTING: a signed 32-bit count, changed
// only by atomic read-modify-write operations.
class CefRefCount {
 public:
  CefRefCount() = default;
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the count went from 1 to 0.
  bool Release() const {
    return count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  bool HasOneRef() const {
    return count_.load(std::memory_order_acquire) == 1;
  }
  bool HasAtLeastOneRef() const {
    return count_.load(std::memory_order_acquire) != 0;
  }

 private:
  mutable std::atomic<int32_t> count_{0};
};

// Written inside a class body: the four counting operations over one
// CefRefCount; the final Release deletes the object. Leaves the access
// level private.
#define IMPLEMENT_REFCOUNTING(ClassName)                             \
 public:                                                             \
  void AddRef() const override { ref_count_.AddRef(); }              \
  bool Release() const override {                                    \
    if (ref_count_.Release()) {                                      \
      delete static_cast<const ClassName*>(this);                    \
      return true;                                                   \
    }                                                                \
    return false;                                                    \
  }                                                                  \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
  bool HasAtLeastOneRef() const override {                           \
    return ref_count_.HasAtLeastOneRef();                            \
  }                                                                  \
                                                                     \
 private:                                                            \
  CefRefCount ref_count_

#endif  // CEFSIM_INCLUDE_CEF_BASE_H_
