// Class-library subset (platform stand-in): CObject with run-time class
// records, and the exception classes. Exceptions are thrown by value and
// caught by reference; running out of memory is std::bad_alloc, named
// CMemoryException here.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "mfc/afxstr.h"

class CObject;

// Run-time class record: the class name and its base, for IsKindOf.
struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  bool IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
      if (c == base) return true;
    return false;
  }
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// The object as a class_name when it is one, else null (the class
// library's DYNAMIC_DOWNCAST): answered by the run-time class records in a
// few pointer steps, where the language's dynamic_cast compares type names
// along the whole hierarchy. class_name must declare its own record
// (DECLARE_DYNAMIC); object's class derives from CObject alone.
template <class T, class O>
auto AfxDynamicDownCast(const CRuntimeClass* cls, O* object)
    -> std::conditional_t<std::is_const_v<O>, const T*, T*> {
  using Result = std::conditional_t<std::is_const_v<O>, const T*, T*>;
  return object && object->IsKindOf(cls) ? static_cast<Result>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) \
  AfxDynamicDownCast<class_name>(RUNTIME_CLASS(class_name), object)
#define DECLARE_DYNAMIC(name)             \
 public:                                  \
  static const CRuntimeClass class##name; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(name, base)                                   \
  const CRuntimeClass name::class##name = {#name, RUNTIME_CLASS(base)}; \
  const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

// Base of the class library's exceptions.
class CException : public std::exception {
 public:
  const char* what() const noexcept override { return "class library exception"; }
  void Delete() {}  // kept for callers written against the class library
};

// Out of memory: allocation failures throw std::bad_alloc.
using CMemoryException = std::bad_alloc;
[[noreturn]] void AfxThrowMemoryException();

class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };
  CFileException(int cause = none, long osError = -1, const char* fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
  const char* what() const noexcept override { return "file exception"; }
  int m_cause;
  long m_lOsError;
  CString m_strFileName;
};
[[noreturn]] void AfxThrowFileException(int cause, long osError = -1,
                                        const char* fileName = nullptr);

class CNotSupportedException : public CException {
 public:
  const char* what() const noexcept override { return "operation not supported"; }
};
