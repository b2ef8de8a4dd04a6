// Stand-in for CEF: the intrusive reference-counting pointer.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_PTR_H_

#include <cstddef>
#include <utility>

// Holds one reference on a reference-counted object (AddRef/Release).
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}
  // Takes a new reference instead of adopting one, so a pointer obtained from release() still has
  // its old reference to give back.
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_)
      ptr_->AddRef();
  }
  // The template below can't replace this: a template is never a copy constructor, and the
  // declared move constructor would leave copying deleted.
  scoped_refptr(const scoped_refptr& other) : scoped_refptr(other.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& other) : scoped_refptr(other.get()) {}
  // The count stays the same; clearing |other| keeps its destructor from releasing the reference
  // that moved here.
  scoped_refptr(scoped_refptr&& other) noexcept : ptr_(other.ptr_) {
    other.ptr_ = nullptr;
  }
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& other) noexcept : ptr_(other.release()) {}
  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  scoped_refptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  scoped_refptr& operator=(T* p) { return *this = scoped_refptr(p); }
  // |other| is taken by value, so the new object is referenced before the old one is released as
  // |other| goes out of scope. Assigning a sole pointer to itself takes the count from 1 to 2 and
  // back to 1, never through 0.
  scoped_refptr& operator=(scoped_refptr other) noexcept {
    swap(other);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // The swap empties this pointer before the temporary calls Release, so a destructor that reaches
  // back here finds null.
  void reset() { scoped_refptr().swap(*this); }
  // Gives up the reference without releasing it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  void swap(scoped_refptr& other) noexcept { std::swap(ptr_, other.ptr_); }

  template <typename U>
  bool operator==(const scoped_refptr<U>& rhs) const {
    return ptr_ == rhs.get();
  }
  template <typename U>
  bool operator!=(const scoped_refptr<U>& rhs) const {
    return !operator==(rhs);
  }

 private:
  T* ptr_ = nullptr;
};

template <typename T>
bool operator==(const scoped_refptr<T>& a, std::nullptr_t) {
  return !a;
}
template <typename T>
bool operator==(std::nullptr_t, const scoped_refptr<T>& a) {
  return !a;
}
template <typename T>
bool operator!=(const scoped_refptr<T>& a, std::nullptr_t) {
  return static_cast<bool>(a);
}
template <typename T>
bool operator!=(std::nullptr_t, const scoped_refptr<T>& a) {
  return static_cast<bool>(a);
}
template <typename T, typename U>
bool operator==(const scoped_refptr<T>& a, const U* b) {
  return a.get() == b;
}
template <typename T, typename U>
bool operator!=(const scoped_refptr<T>& a, const U* b) {
  return a.get() != b;
}

template <class T>
using CefRefPtr = scoped_refptr<T>;

template <class T>
using CefRawPtr = T*;

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_PTR_H_
