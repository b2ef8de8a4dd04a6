// Stand-in for CEF: list and dictionary values.
#ifndef CEFSIM_INCLUDE_CEF_VALUES_H_
#define CEFSIM_INCLUDE_CEF_VALUES_H_

#include <cstddef>

#include "include/cef_base.h"

// An ordered list of typed entries (null, bool, int, double, string).
class CefListValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();

  virtual bool IsValid() = 0;
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  // New entries get the null type.
  virtual bool SetSize(size_t size) = 0;
  virtual size_t GetSize() = 0;
  virtual bool Clear() = 0;
  virtual bool Remove(size_t index) = 0;
  // VTYPE_INVALID for an index past the end.
  virtual CefValueType GetType(size_t index) = 0;
  // Getters return false, 0, 0.0 or "" when the entry is of another type.
  virtual bool GetBool(size_t index) = 0;
  virtual int GetInt(size_t index) = 0;
  virtual double GetDouble(size_t index) = 0;
  virtual CefString GetString(size_t index) = 0;
  // Setters grow the list as needed.
  virtual bool SetNull(size_t index) = 0;
  virtual bool SetBool(size_t index, bool value) = 0;
  virtual bool SetInt(size_t index, int value) = 0;
  virtual bool SetDouble(size_t index, double value) = 0;
  virtual bool SetString(size_t index, const CefString& value) = 0;
};

// Keyed values. Only present so that callback signatures match; the
// stand-in passes no entries in it.
class CefDictionaryValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefDictionaryValue> Create();

  virtual bool IsValid() = 0;
  virtual size_t GetSize() = 0;
  virtual bool HasKey(const CefString& key) = 0;
};

#endif  // CEFSIM_INCLUDE_CEF_VALUES_H_
