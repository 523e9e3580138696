// logic_compiler (library): the element kinds the matrix walker knows
// without asking an element for its class.
#ifndef LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H
#define LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H

#include <array>

#include "data/ladder.h"

namespace logic_compiler::matrix_kinds {

// What a kind tells of its element's class, a byte a kind (one load where
// an element is met).
enum KindFact : unsigned char {
  kFactDeclared = 1,     // a contact, coil or data cell: a declared class
  kFactConnectable = 2,  // a class of data/ladder.h's connectable ones, by its kind
  kFactLadderClass = 4,  // a kind data/ladder.h's classes are made with
  kFactWholeRung = 8,    // stands alone in a rung (IsWREElement)
};

inline constexpr std::array<unsigned char, 256> kKindFacts = [] {
  std::array<unsigned char, 256> facts{};
  constexpr int declared[] = {
      LADDER_CONTACT_NO,      LADDER_CONTACT_NC,         LADDER_CONTACT_PTRANS,
      LADDER_CONTACT_NTRANS,  LADDER_CONTACT_FAULT,      LADDER_CONTACT_NOFAULT,
      LADDER_CONTACT_HIALARM, LADDER_CONTACT_LOALARM,    LADDER_CONTACT_CONTINUE,
      LADDER_CONTACT_IEC_TRANS, LADDER_CONTACT_IEC_NTRANS,
      LADDER_COIL_NO,         LADDER_COIL_NC,            LADDER_COIL_SET,
      LADDER_COIL_RESET,      LADDER_COIL_PTRANS,        LADDER_COIL_NTRANS,
      LADDER_COIL_CONTINUE,   LADDER_COIL_IEC_TRANS,     LADDER_COIL_IEC_NTRANS,
      LADDER_DATA_INPUT,      LADDER_DATA_OUTPUT};
  for (int kind : declared) facts[kind] = kFactDeclared | kFactConnectable | kFactLadderClass;
  for (int kind : {LADDER_WIRE_SHUNT, LADDER_FUNCTION_HEAD, LADDER_FUNCTION_SEGMENT})
    facts[kind] = kFactConnectable | kFactLadderClass;
  constexpr int plain[] = {LADDER_CALL, LADDER_JUMP, LADDER_MCR, LADDER_EXITFOR, LADDER_INDEX,
                           LADDER_COMPOSITE_HEAD};
  for (int kind : plain) facts[kind] = kFactLadderClass;
  for (int kind : {LADDER_ENDMCR, LADDER_LABEL, LADDER_COMMENT, LADDER_EMPTY_RUNG_COMMENT,
                   LADDER_ENDFOR})
    facts[kind] = kFactLadderClass | kFactWholeRung;
  return facts;
}();

constexpr unsigned KindFacts(int kind) {
  return static_cast<unsigned>(kind) < kKindFacts.size() ? kKindFacts[static_cast<unsigned>(kind)] : 0u;
}

// The kinds of data/ladder.h's declared classes: every contact, coil and
// data cell.
constexpr bool IsDeclaredKind(int kind) { return (KindFacts(kind) & kFactDeclared) != 0; }

// The kinds of data/ladder.h's connectable classes: the declared ones,
// shunts and the two parts of a box.
constexpr bool IsConnectableKind(int kind) { return (KindFacts(kind) & kFactConnectable) != 0; }

// The kinds data/ladder.h's classes are made with; every other kind is an
// element of a class of its own, asked for what it is.
constexpr bool IsLadderClassKind(int kind) { return (KindFacts(kind) & kFactLadderClass) != 0; }

// IsWREElement, without the virtual call for data/ladder.h's classes: the
// end of an MCR or a FOR loop, a label and the comments stand alone in a
// rung.
inline bool IsWholeRungElement(const ELadderElement* e) {
  const unsigned facts = KindFacts(e->GetKind());
  if (!(facts & kFactLadderClass)) return e->IsWREElement();
  return (facts & kFactWholeRung) != 0;
}

// GetInstructionIndex, without the virtual call where the class keeps the
// id itself (every class of data/ladder.h but a box's head and segments,
// which ask their definition).
inline MoxInstrId InstructionIdOf(const ELadderElement* e) {
  const int kind = e->GetKind();
  if (kind == LADDER_FUNCTION_HEAD || kind == LADDER_FUNCTION_SEGMENT || !IsLadderClassKind(kind))
    return e->GetInstructionIndex();
  return e->ELadderElement::GetInstructionIndex();
}

// A contact, coil or data cell is a declared element by its kind; any
// other element is asked for its class.
inline ELadderElementDeclared* AsDeclared(ELadderElement* e) {
  if (e && IsDeclaredKind(e->GetKind())) return static_cast<ELadderElementDeclared*>(e);
  return DYNAMIC_DOWNCAST(ELadderElementDeclared, e);
}

// A parameter box's segment: of a box segment's kind, or an element of a
// class of its own, asked for its class; no other element is one.
inline ELadderParamFunctionSegment* AsParamSegment(ELadderElement* e) {
  if (!e) return nullptr;
  const int kind = e->GetKind();
  if (kind != LADDER_FUNCTION_SEGMENT && IsLadderClassKind(kind)) return nullptr;
  return DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, e);
}

}  // namespace logic_compiler::matrix_kinds

#endif  // LOGIC_COMPILER_MATRIX_EBIN_COMPILEMATRIXWALKER_KINDS_H
