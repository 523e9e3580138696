// Fuzz target of typed literal text: the first three bytes choose the size,
// the flags and the caller's kind, the rest is the text. It is read both
// ways (as a literal and as the kind), what is read is written back as text
// and read again, and the text is written as a value into a stand-in array
// of words; each step either succeeds or refuses. The text is also read as
// an IEC literal of a type class: what it accepts must print back to a
// literal that reads to the same value.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "tolv/tolvsymbols.h"
#include "vesktypes/evesk_datatypes.h"
#include "vesktypes/evesk_typedconstant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static constexpr int kSizes[] = {0, 1, 2, 4, 8, 3};
  const int bytes = kSizes[data[0] % 6];
  const int flags = data[1] & 0x0F;
  const int kind = static_cast<int>(data[2] % 12);
  // The text ends at its first NUL, as the callers' texts do.
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  const char* c = text.c_str();

  using logic_compiler::vesk::ETypedConstant;
  ETypedConstant literal;
  if (literal.ParseLiteral(c, bytes, flags, kind)) {
    std::string back;
    literal.Format(back, bytes);
    ETypedConstant again;
    again.ParseLiteral(back.c_str(), bytes, flags, kind);
  }
  ETypedConstant as;
  as.ParseLiteralAs(c, bytes, kind, flags);

  using logic_compiler::vesk::IecLiteralClass;
  static constexpr IecLiteralClass kClasses[] = {
      IecLiteralClass::kBool,      IecLiteralClass::kSigned, IecLiteralClass::kUnsigned,
      IecLiteralClass::kBitString, IecLiteralClass::kReal,   IecLiteralClass::kDuration};
  const IecLiteralClass type = kClasses[data[1] % 6];
  static constexpr int kIntegerSizes[] = {1, 2, 4, 8};
  const int typeSize = type == IecLiteralClass::kBool       ? 0
                       : type == IecLiteralClass::kDuration ? 4
                       : type == IecLiteralClass::kReal     ? (data[0] & 1 ? 8 : 4)
                                                            : kIntegerSizes[data[0] % 4];
  ETypedConstant iec;
  std::string why;
  if (logic_compiler::vesk::ReadIecLiteral(text, type, typeSize, iec, why)) {
    std::string back;
    iec.Format(back, typeSize);
    // A duration prints as its milliseconds.
    const IecLiteralClass again =
        type == IecLiteralClass::kDuration ? IecLiteralClass::kSigned : type;
    ETypedConstant reread;
    if (!logic_compiler::vesk::ReadIecLiteral(back, again, typeSize, reread, why) ||
        reread.Value() != iec.Value())
      std::abort();
  }

  tolv::SymbolType* word = tolv::SymbolType::Integer(kTolvIntegerBits16);
  tolv::SymbolVariable* array = tolv::SymbolVariable::Array(word, 0, 4);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = com::BstrFromUtf8(text.substr(0, text.find('\0')));
  static constexpr std::uint16_t kTypes[] = {0, 1, 2, 13, 14, 18, 25, 27};
  logic_compiler::vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(array),
                                       kTypes[data[2] % 8], data[1], 13, &value, -1);
  VariantClear(&value);
  array->Release();
  word->Release();
  return 0;
}
