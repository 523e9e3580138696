// Class-library subset (platform stand-in): CObject run-time classes and the
// exception throwers.
#include "mfc/afxobj.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void AfxThrowMemoryException() { throw std::bad_alloc(); }

void AfxThrowFileException(int cause, long osError, const char* fileName) {
  throw CFileException(cause, osError, fileName);
}
