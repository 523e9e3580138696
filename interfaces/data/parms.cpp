// Document model "data" (platform stand-in): the parameter classes and
// the serialisation of the parameter property.
#include "data/parms.h"

#include <string>

#include "data/blockdoc.h"
#include "mfc/afxfile.h"

// Packs a block's parameter property into one byte string, then hands it to the file in a single
// write. A constant 1 and two flag bytes lead, followed by the parameter array and the member
// array. Numbers go low byte first, and texts and arrays carry a 16-bit count in front.
IMPLEMENT_DYNAMIC(EBlockParm, CObject)
IMPLEMENT_DYNAMIC(EBlockParmType, EBlockParm)

namespace {

void Put(std::string& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const CString& text) {
  // Count and bytes are cut by the same mask, so they agree: 70000 characters become length 4464
  // and the first 4464 characters.
  Put(out, static_cast<unsigned>(text.GetLength()) & 0xFFFF, 2);
  out.append(text.GetString(), static_cast<size_t>(text.GetLength() & 0xFFFF));
}

void PutArray(std::string& out, const EBlockParmArray& array) {
  Put(out, static_cast<unsigned>(array.GetSize()) & 0xFFFF, 2);
  for (int i = 0; i < array.GetSize() && i < 0xFFFF; ++i) {
    const EBlockParm* p = array.GetAt(i);
    const auto* t = p->IsKindOf(RUNTIME_CLASS(EBlockParmType))
                        ? static_cast<const EBlockParmType*>(p)
                        : nullptr;
    // Tells whether type fields follow the two names; a plain parameter ends after them.
    Put(out, t ? 1 : 0, 1);
    PutText(out, p->GetInputParm());
    PutText(out, p->GetOutputParm());
    if (!t) continue;
    Put(out, t->inputType, 1);
    Put(out, t->outputType, 1);
    Put(out, static_cast<unsigned short>(t->inputLength), 2);
    Put(out, static_cast<unsigned short>(t->outputLength), 2);
    Put(out, t->flagByte, 1);
    Put(out, t->inputPassingKind, 1);
    PutText(out, t->typeName);
    PutText(out, t->inputExtraTypeGUID);
    PutText(out, t->outputExtraTypeGUID);
  }
}

}  // namespace

void EParmsProp::Serialize(CFile& file) const {
  std::string out;
  Put(out, 1, 1);
  Put(out, prepared_ ? 1 : 0, 1);
  Put(out, targetX_ ? 1 : 0, 1);
  PutArray(out, parms_);
  // An unprepared property still writes a zero count, so the second array keeps its place.
  if (prepared_)
    PutArray(out, members_);
  else
    Put(out, 0, 2);
  file.Write(out.data(), static_cast<UINT>(out.size()));
}
