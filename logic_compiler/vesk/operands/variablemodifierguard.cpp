// logic_compiler (library): VariableModifierGuard, which points a ladder
// element at another variable for the compile of one part of a complex
// reference and puts it back afterwards.
#include "data/ladder.h"
#include "sorn/hvariable_ref.h"
#include "vesk/operands/evesk_operandstaging.h"

VariableModifierGuard::VariableModifierGuard(ELadderElementDeclared* element, HVariable* variable) {
  if (!element || !variable) return;
  m_element = element;
  m_index = element->GetDeclIndex();
  m_entry = element->GetExEntry();
  m_modifier = element->GetModifier();
  m_fbFlag = element->GetFBFlag();
  m_partialFlag = element->GetPartialFlag();
  element->SetDeclIndex(variable->m_declIndex);
  element->SetExEntry(SornVarIndexIsExtended(variable->m_declIndex) ? variable : nullptr);
  int size = 0;
  bool bits = false;
  variable->GetElementSize(size, bits);
  element->SetPartialFlag(bits ? 1 : 0);
}

VariableModifierGuard::~VariableModifierGuard() {
  if (!m_element) return;
  m_element->SetDeclIndex(m_index);
  m_element->SetExEntry(m_entry);
  m_element->SetModifier(m_modifier);
  m_element->SetFBFlag(m_fbFlag);
  m_element->SetPartialFlag(m_partialFlag);
}
