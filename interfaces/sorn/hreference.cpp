// Sorn instruction-set library (platform stand-in): reference addresses of
// variable names and the symbolic test of a variable entry.
#include "sorn/hvariable.h"

#include <cstring>

bool HVariableEntry::CouldBeSymbolic() const {
  return m_area == MOX_SYM_40000000 || m_area == MOX_SYM_80000000 || m_area == MOX_SYM_4096 ||
         m_area == MOX_SYM_8192;
}

void SornInitRefAddress(HReferenceAddress& address, const char* name) {
  address.m_flags = 0;
  if (!name || !*name || *name == '%') return;
  address.m_flags |= kRefAddressSymbolic;
  if (std::strpbrk(name, ".[")) address.m_flags |= kRefAddressMember;
}
