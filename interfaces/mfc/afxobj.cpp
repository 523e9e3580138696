// Class-library subset (platform stand-in): CObject run-time classes and the
// exception throwers.
#include "mfc/afxobj.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

void AfxThrowMemoryException() { throw std::bad_alloc(); }

void AfxThrowFileException(int cause, long osError, const char* fileName) {
  throw CFileException(cause, osError, fileName);
}
