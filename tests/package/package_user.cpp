// A user's program of the three installed libraries: compiles and links a
// setup script through the Pvrc* interface, checks and compiles a motion
// program with the installed controller defaults, reads a block
// description of the newer logic family with the installed reader and
// compiles the parsed description, and calls the newer family's typed constants,
// symbolic sizes and value transfer (every function their installed
// headers declare is taken from the installed library; WriteItemValue over
// every pair of declared and item type at and past both edges,
// VariantToText over subnormal, infinite and NaN reals), and sets the
// current document and the host services as a host does, through the
// installed stand-ins, and sees the library use them (one copy of that
// state in the process). Prints one line per library; exit 0 when all went
// well.
//   package_user LIBDIR WORKDIR VESK_BLOCK.txt
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ccompiler.h"
#include "api/exports.h"
#include "axlion/axlionjson.h"
#include "base/ebin_library.h"
#include "com/com.h"
#include "sorn/hvariable.h"
#include "sorn/tolv_errors.h"
#include "tolv/tolvhost.h"
#include "tolv/tolvsymbols.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/run/evesk_run.h"
#include "vesktypes/evesk_datatypes.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"
#include "vesktypes/evesk_typedconstant.h"
#include "vesk/operands/evesk_proxies.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Script(const std::string& work) {
  const std::string source = work + "/user.rul", object = work + "/user.obs",
                    linked = work + "/user.pvx";
  std::ofstream(source) << "number n;\nprogram\n  n = 1 + 2;\nendprogram\n";
  if (!PvrcCreate(nullptr, nullptr)) return false;
  const bool ok = PvrcCompile(nullptr, source.c_str(), object.c_str(), 0) == 1 &&
                  PvrcGetErrorCount() == 0 &&
                  PvrcLink(nullptr, object.c_str(), linked.c_str(), 0) == 1 &&
                  PvrcGetErrorCount() == 0 && !Read(linked).empty();
  PvrcDestroy(nullptr);
  std::printf("script_compiler: %s\n", ok ? "compiled and linked" : "failed");
  return ok;
}

bool Motion(const std::string& libdir) {
  const std::string name = libdir + "/motionc_defaults.json";
  const auto read = axlion::json::ParseDefaults(Read(name));
  if (!read) {
    std::printf("motion_compiler: %s\n", read.Refused().Message(name).c_str());
    return false;
  }
  const auto& defaults = read.Value();
  motion_compiler::CCompiler compiler;
  auto program = std::make_shared<axlion::CControlProgram>();
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(program);
  compiler.Text(std::string("N10 G01 X1.5 Y2 F100\nN20 X3\n"));
  const long errors = compiler.CompileToCControl();
  const bool ok = errors == 0 && compiler.RunTimeFailure().empty() && program->Count() == 2;
  std::printf("motion_compiler: %ld errors, %ld statements\n", errors, program->Count());
  return ok;
}

// The block description read with the installed reader (a mistake refused
// at its line with its number), then the block compiled from the parsed
// description through the installed interface.
bool Logic(const std::string& work, const std::string& block) {
  namespace vesk = logic_compiler::vesk;
  vesk::BlockDescription wrong;
  const logic_compiler::ReadResult refused = vesk::ReadBlockDescription("name B\ntype 7\n", wrong);
  const bool refusedRight = !refused.Ok() && refused.line == 2 && refused.number == TOLV_DESCRIPTION_BLOCK_TYPE &&
                            vesk::DescriptionRefusal("b.txt", refused.line, refused.number,
                                                     refused.inserts)
                                    .rfind("b.txt:2: error " + std::to_string(TOLV_DESCRIPTION_BLOCK_TYPE) + ": ", 0) == 0;
  if (!refusedRight) std::printf("logic_compiler: a wrong block type was not refused at its line\n");
  vesk::BlockDescription desc;
  const logic_compiler::ReadResult read = vesk::ReadBlockDescription(Read(block), desc);
  if (!read.Ok()) {
    std::printf("logic_compiler: %s",
                vesk::DescriptionRefusal(block, read.line, read.number, read.inserts).c_str());
    return false;
  }
  vesk::VeskSources sources;
  sources.descriptionPath = block;
  vesk::VeskOptions options;
  options.outDir = work;
  std::string out, err;
  const int status = vesk::CompileDescribedBlock(desc, sources, options, out, err);
  std::printf("logic_compiler: %s exit %d%s%s", desc.name.c_str(), status, err.empty() ? "" : ": ",
              err.c_str());
  std::printf("\n");
  return status == 0 && refusedRight;
}

namespace vesk = logic_compiler::vesk;

// Every function the installed headers of vesktypes declare: a program
// that names one the library does not export fails to link.
const void* const kTypesFunctions[] = {
    reinterpret_cast<const void*>(&vesk::FitSlotValue),
    reinterpret_cast<const void*>(&vesk::SlotValueOfBits),
    reinterpret_cast<const void*>(&vesk::SlotValueOfConstant),
    reinterpret_cast<const void*>(&vesk::ReadValueLiteral),
    reinterpret_cast<const void*>(&vesk::DataTypeOfILTypeCode),
    reinterpret_cast<const void*>(&vesk::ILSlotOfDataType),
    reinterpret_cast<const void*>(&vesk::SlotTypeName),
    reinterpret_cast<const void*>(&vesk::SlotValueText),
    reinterpret_cast<const void*>(&vesk::SizedCopyConstantText),
    reinterpret_cast<const void*>(&vesk::QuerySymbolDimensions),
    reinterpret_cast<const void*>(&vesk::GetArrayLowerBounds),
    reinterpret_cast<const void*>(&vesk::GetSymbolElementCount),
    reinterpret_cast<const void*>(&vesk::GetSymbolLinearRange),
    reinterpret_cast<const void*>(&vesk::GetSymbolBitSize),
    reinterpret_cast<const void*>(&vesk::BitsToBytes),
    reinterpret_cast<const void*>(&vesk::SplitBitOffset),
    reinterpret_cast<const void*>(&vesk::BitIndexToMask),
    reinterpret_cast<const void*>(&vesk::MaskToBitIndex),
    reinterpret_cast<const void*>(&vesk::BitNumberFromByteAndMask),
    reinterpret_cast<const void*>(&vesk::TypeCodeToDataType),
    reinterpret_cast<const void*>(&vesk::DataTypeToTypeCode),
    reinterpret_cast<const void*>(&vesk::DataTypeBitSize),
    reinterpret_cast<const void*>(&vesk::DataTypeSize),
    reinterpret_cast<const void*>(&vesk::DataTypeBits),
    reinterpret_cast<const void*>(&vesk::GetItemDataType),
    reinterpret_cast<const void*>(&vesk::DataTypeToHostValue),
    reinterpret_cast<const void*>(&vesk::DataTypeToHostValue32),
    reinterpret_cast<const void*>(&vesk::ReadItemValue32),
    reinterpret_cast<const void*>(&vesk::ReadItemValue64),
    reinterpret_cast<const void*>(static_cast<HRESULT (*)(IUnknown*, std::uint16_t, std::uint32_t,
                                                          std::uint16_t, VARIANT*, int, bool)>(
        &vesk::WriteItemValue)),
    reinterpret_cast<const void*>(
        static_cast<HRESULT (*)(IUnknown*, std::uint16_t, VARIANT*)>(&vesk::WriteItemValue)),
    reinterpret_cast<const void*>(
        static_cast<HRESULT (*)(IUnknown*, std::uint32_t)>(&vesk::WriteItemValue)),
    reinterpret_cast<const void*>(
        static_cast<HRESULT (*)(IUnknown*, std::uint16_t, std::uint32_t, std::uint16_t, bool,
                                VARIANT&, std::uint16_t&, bool, std::uint16_t)>(
            &vesk::ReadItemValue)),
    reinterpret_cast<const void*>(
        static_cast<HRESULT (*)(IUnknown*, std::uint16_t, VARIANT&)>(&vesk::ReadItemValue)),
    reinterpret_cast<const void*>(&vesk::ListValueElements),
    reinterpret_cast<const void*>(&vesk::SetItemBit),
    reinterpret_cast<const void*>(&vesk::VariantToText),
    reinterpret_cast<const void*>(&vesk::TypedValueToText),
    reinterpret_cast<const void*>(&vesk::EnumValueToText),
    reinterpret_cast<const void*>(&vesk::SetBoolKindItem),
    reinterpret_cast<const void*>(&vesk::ReadIecLiteral),
    reinterpret_cast<const void*>(&vesk::IsDecimalDigits),
    reinterpret_cast<const void*>(&vesk::IsSignChar),
    reinterpret_cast<const void*>(&vesk::StartsWithChar),
    reinterpret_cast<const void*>(&vesk::StartsWithCharNoCase),
};

// One table of literal texts through the installed readers: each is
// written as the value the literal names, or refused with nothing written
// (never cut to the type's width, never rounded twice, never 0 for a
// number that is not).
bool Literals() {
  bool ok = true;
  const struct {
    const char* text;
    int declared;  // the host's type code: 25 INT, 13 BYTE, 26 UINT, 1 DINT, 0 BOOL, 27 REAL, 2 LREAL
    bool written;
    std::uint64_t bits;
  } rows[] = {
      {"32767", 25, true, 0x7FFF},   {"70000", 25, false, 0},     {"255", 13, true, 0xFF},
      {"256", 13, false, 0},         {"-1", 26, false, 0},        {"1.5", 1, false, 0},
      {"TRUE", 0, true, 1},          {"2", 0, false, 0},          {"16#7F", 27, false, 0},
      {"1.00000005960464477550", 27, true, 0x3F800001},           {"1.0e-400", 27, false, 0},
      {"1.0e-400", 2, false, 0},     {"2.4e-324", 2, false, 0},   {"-0.0", 27, true, 0x80000000},
      {"7.038531e-26", 27, true, 0x15AE43FD},                     {"3.4028235e38", 27, true, 0x7F7FFFFF},
      {"4.9406564584124654e-324", 2, true, 1},
  };
  for (const auto& r : rows) {
    tolv::SymbolType* type =
        r.declared == 25   ? tolv::SymbolType::Integer(kTolvIntegerSigned16)
        : r.declared == 13 ? tolv::SymbolType::Integer(kTolvIntegerUnsigned8)
        : r.declared == 26 ? tolv::SymbolType::Integer(kTolvIntegerUnsigned16)
        : r.declared == 27 ? tolv::SymbolType::Real(false)
        : r.declared == 2  ? tolv::SymbolType::Real(true)
                           : tolv::SymbolType::Elementary(r.declared);
    tolv::SymbolVariable* item = tolv::SymbolVariable::Create(type);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = com::BstrFromUtf8(r.text);
    const HRESULT hr = vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(item),
                                            static_cast<std::uint16_t>(r.declared), 0, 0, &value, -1);
    const std::uint64_t width = r.declared == 2 ? ~0ull : r.declared == 1 || r.declared == 27 ? 0xFFFFFFFFull
                                : r.declared == 13 ? 0xFF : r.declared == 0 ? 1 : 0xFFFF;
    const bool good = r.written ? hr == S_OK && (item->Bits() & width) == r.bits
                                : hr == E_INVALIDARG && item->writes == 0;
    if (!good) std::printf("WriteItemValue of %s as type %d: %s\n", r.text, r.declared, "wrong");
    ok = ok && good;
    VariantClear(&value);
    static_cast<ITolvSymbolVariable*>(item)->Release();
    type->Release();
    // The same text through ParseLiteral as a real of its size, every
    // finite value of it as the transfer reads it (a based literal is read
    // by ParseLiteral as the bits it names, whatever the kind asked: only
    // the typed writes refuse it).
    if ((r.declared == 27 || r.declared == 2) && !std::strchr(r.text, '#')) {
      vesk::ETypedConstant real;
      const int size = r.declared == 27 ? 4 : 8;
      const bool read = real.ParseLiteral(r.text, size, vesk::kParseTyped | vesk::kParseEveryFinite,
                                          size == 4 ? vesk::kLiteralReal32 : vesk::kLiteralReal64);
      const bool same = read == r.written &&
                        (!read || (real.Value() & (size == 4 ? 0xFFFFFFFFull : ~0ull)) == r.bits);
      if (!same) std::printf("ParseLiteral of %s at %d bytes: wrong\n", r.text, size);
      ok = ok && same;
    }
  }
  return ok;
}

// The host's type of a data type (host numbering) for a stand-in item.
tolv::SymbolType* HostType(int type) {
  switch (type) {
    case 13: return tolv::SymbolType::Integer(kTolvIntegerUnsigned8);
    case 14: return tolv::SymbolType::Integer(kTolvIntegerBits16);
    case 18: return tolv::SymbolType::Integer(kTolvIntegerUnsigned32);
    case 25: return tolv::SymbolType::Integer(kTolvIntegerSigned16);
    case 26: return tolv::SymbolType::Integer(kTolvIntegerUnsigned16);
    case 27: return tolv::SymbolType::Real(false);
    case 2: return tolv::SymbolType::Real(true);
    default: return tolv::SymbolType::Elementary(type);  // 0 BOOL, 1 DINT
  }
}

std::uint64_t Low(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// WriteItemValue of every declared type into a variable and an array of
// three and of four elements of every type, at and past both edges of the
// declared type: the value's bits where they belong (a narrower value in
// the item's low bits, a wider one over the elements it needs, which must
// all be there), or E_INVALIDARG with nothing written. The reference is
// this program's own: the widths and ranges below, strtof and strtod.
bool EveryTypeIntoEveryType() {
  const struct {
    int type, bits;
    long long low, high;  // low > high: a real
    std::uint16_t vt;
  } types[] = {{0, 1, 0, 1, VT_BOOL},          {1, 32, -2147483648ll, 2147483647ll, VT_I4},
               {2, 64, 1, 0, VT_R8},           {13, 8, 0, 255, VT_UI1},
               {14, 16, 0, 65535, VT_UI2},     {18, 32, 0, 4294967295ll, VT_UI4},
               {25, 16, -32768, 32767, VT_I2}, {26, 16, 0, 65535, VT_UI2},
               {27, 32, 1, 0, VT_R4}};
  int wrong = 0;
  for (const auto& d : types) {
    std::vector<std::string> texts;
    if (d.low <= d.high) {
      for (long long v : {d.low - 1, d.low, d.high, d.high + 1}) texts.push_back(std::to_string(v));
    } else if (d.bits == 32) {
      texts = {"3.4028235e38", "-3.4028235e38", "3.4028236e38", "1.0e-45", "7.0e-46"};
    } else {
      texts = {"1.7976931348623157e308", "1.7976931348623159e308", "4.9406564584124654e-324",
               "-4.9406564584124654e-324", "2.4e-324"};
    }
    for (const std::string& text : texts) {
      // The reference: the value's bits, or none.
      bool fits = false;
      std::uint64_t value = 0;
      if (d.low <= d.high) {
        const long long v = std::stoll(text);
        fits = v >= d.low && v <= d.high;
        value = static_cast<std::uint64_t>(v) & Low(d.bits);
      } else if (d.bits == 32) {
        const float f = std::strtof(text.c_str(), nullptr);
        fits = std::isfinite(f) && f != 0;
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        value = b;
      } else {
        const double x = std::strtod(text.c_str(), nullptr);
        fits = std::isfinite(x) && x != 0;
        std::memcpy(&value, &x, 8);
      }
      for (const auto& e : types) {
        for (const std::uint32_t count : {1u, 3u, 4u}) {
          tolv::SymbolType* type = HostType(e.type);
          tolv::SymbolVariable* item = count == 1 ? tolv::SymbolVariable::Create(type)
                                                  : tolv::SymbolVariable::Array(type, 0, count);
          item->SetBits(e.vt, 0xA5A5A5A5A5A5A5A5ull & Low(e.bits));
          for (std::uint32_t k = 0; count > 1 && k < count; ++k)
            item->ArrayObject()->Element(k)->SetBits(e.vt, 0);
          VARIANT t;
          VariantInit(&t);
          t.vt = VT_BSTR;
          t.bstrVal = com::BstrFromUtf8(text);
          const HRESULT hr = vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(item),
                                                  static_cast<std::uint16_t>(d.type), 0, 0, &t, -1);
          VariantClear(&t);
          const bool narrow = e.bits > d.bits;
          const bool holds = fits && (narrow || static_cast<int>(count) * e.bits >= d.bits);
          bool good = hr == (holds ? S_OK : E_INVALIDARG);
          for (std::uint32_t k = 0; k < count; ++k) {
            tolv::SymbolVariable* at = count == 1 ? item : item->ArrayObject()->Element(k);
            const bool reached = holds && !narrow && k < static_cast<std::uint32_t>(d.bits / e.bits);
            const std::uint64_t before = count == 1 ? 0xA5A5A5A5A5A5A5A5ull & Low(e.bits) : 0;
            const std::uint64_t want = reached ? (value >> (k * e.bits)) & Low(e.bits) : before;
            if (!(holds && narrow) && (at->Bits() & Low(e.bits)) != want) good = false;
          }
          if (holds && narrow &&
              (item->Bits() & Low(e.bits)) != ((0xA5A5A5A5A5A5A5A5ull & Low(e.bits) & ~Low(d.bits)) | value))
            good = false;
          if (!holds && item->writes != 0) good = false;
          if (!good && ++wrong <= 5)
            std::printf("WriteItemValue of %s as type %d into %u of type %d: wrong\n", text.c_str(),
                        d.type, count, e.type);
          static_cast<ITolvSymbolVariable*>(item)->Release();
          type->Release();
        }
      }
    }
  }
  return wrong == 0;
}

// VariantToText of subnormal, largest, zero, infinite and NaN REALs and
// LREALs: a finite value prints the text WriteItemValue reads back to its
// bits; an infinity or a NaN gets no text (E_INVALIDARG, VT_EMPTY).
bool RealsAsText() {
  const std::uint64_t reals[] = {0x1, 0x80000001, 0x7FFFFF, 0x800000, 0x7F7FFFFF, 0x80000000,
                                 0x7F800000, 0xFF800000, 0x7FC00000};
  const std::uint64_t lreals[] = {0x1, 0x8000000000000001ull, 0xFFFFFFFFFFFFFull, 0x10000000000000ull,
                                  0x7FEFFFFFFFFFFFFFull, 0x8000000000000000ull, 0x7FF0000000000000ull,
                                  0xFFF0000000000000ull, 0x7FF8000000000001ull};
  bool ok = true;
  for (const bool single : {true, false}) {
    for (const std::uint64_t bits : single ? std::vector<std::uint64_t>(std::begin(reals), std::end(reals))
                                           : std::vector<std::uint64_t>(std::begin(lreals), std::end(lreals))) {
      const int exponent = single ? static_cast<int>(bits >> 23 & 0xFF) : static_cast<int>(bits >> 52 & 0x7FF);
      const bool finite = exponent != (single ? 0xFF : 0x7FF);
      VARIANT value, text;
      VariantInit(&value);
      VariantInit(&text);
      value.vt = single ? VT_R4 : VT_R8;
      value.ullVal = bits;
      const auto type = static_cast<EDataType>(single ? 27 : 2);
      const HRESULT hr = vesk::VariantToText(type, value, text, 1);
      bool good = finite ? hr == S_OK && text.vt == VT_BSTR : hr == E_INVALIDARG && text.vt == VT_EMPTY;
      if (good && finite) {
        tolv::SymbolType* t = HostType(single ? 27 : 2);
        tolv::SymbolVariable* item = tolv::SymbolVariable::Create(t);
        good = vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(item), single ? 27 : 2, 0, 0, &text, -1) ==
                   S_OK &&
               (item->Bits() & Low(single ? 32 : 64)) == bits;
        static_cast<ITolvSymbolVariable*>(item)->Release();
        t->Release();
      }
      if (!good)
        std::printf("VariantToText of %s 16#%llX: %s\n", single ? "REAL" : "LREAL",
                    static_cast<unsigned long long>(bits),
                    text.vt == VT_BSTR ? com::Utf8FromBstr(text.bstrVal).c_str() : "no text");
      VariantClear(&text);
      ok = ok && good;
    }
  }
  return ok;
}

// The typed constants, bit conversions and value transfer called as a
// user would: a literal read and written back, a bit offset split, and a
// 32-bit value written over an array of 16-bit elements and read back.
bool Types() {
  bool ok = true;
  for (const void* f : kTypesFunctions) ok = ok && f != nullptr;
  vesk::ETypedConstant hex;
  std::string text;
  ok = ok && hex.ParseLiteral("16#ff", 1, 0, vesk::kLiteralDecimal) && hex.Value() == 255;
  hex.Format(text, 1);
  ok = ok && text == "16#FF";
  vesk::ETypedConstant wide;
  ok = ok && !wide.ParseLiteral("16#1FF", 1, 0, vesk::kLiteralDecimal);
  std::uint32_t byteOffset = 0;
  std::uint8_t mask = 0;
  vesk::SplitBitOffset(19, byteOffset, mask);
  ok = ok && byteOffset == 2 && mask == 0x08;
  tolv::SymbolType* type = tolv::SymbolType::Integer(kTolvIntegerBits16);
  tolv::SymbolVariable* words = tolv::SymbolVariable::Array(type, 0, 4);
  IUnknown* item = static_cast<ITolvSymbolVariable*>(words);
  {
    vesk::SymbolHolder holder(words);
    ok = ok && vesk::GetSymbolElementCount(holder) == 4;
  }
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = com::BstrFromUtf8("305419896");  // 16#12345678
  ok = ok && vesk::WriteItemValue(item, 1, 0, 0, &value, -1) == S_OK &&
       words->ArrayObject()->Element(0)->Bits() == 0x5678 &&
       words->ArrayObject()->Element(1)->Bits() == 0x1234;
  VariantClear(&value);
  std::uint16_t code = 0;
  ok = ok && vesk::ReadItemValue(item, 1, 0, 0, false, value, code, false, 0xFFFF) == S_OK &&
       value.ulVal == 0x12345678u;
  VariantClear(&value);
  words->Release();
  type->Release();
  ok = ok && Literals();
  ok = EveryTypeIntoEveryType() && ok;
  ok = RealsAsText() && ok;
  std::printf("logic_compiler: typed constants, sizes and value transfer %s\n",
              ok ? "called" : "failed");
  return ok;
}


// The reference count of a host object made for the library: AddRef and
// Release of every interface it implements; the last Release deletes it.
template <class... Interfaces>
class HostCounted : public Interfaces... {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 protected:
  virtual ~HostCounted() = default;

 private:
  std::uint32_t refs_ = 1;
};

// A structure of the host: it answers the element collection definition
// only under the interface id the host's documents give it,
// {837CA950-AF81-11DD-AD8B-0800200C9A66}, spelled out here.
class HostCollection final : public HostCounted<IElementCollectionDefinition> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    static constexpr IID kCollection = {
        0x837CA950, 0xAF81, 0x11DD, {0xAD, 0x8B, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66}};
    if (iid == kCollection || iid == IID_IUnknown) {
      *out = static_cast<IElementCollectionDefinition*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetMemberCount(std::int32_t* count) override {
    *count = 3;
    return S_OK;
  }
  HRESULT GetTypeName(BSTR* name) override {
    *name = com::BstrFromUtf8("Setup");
    return S_OK;
  }

 private:
  ~HostCollection() override = default;
};

// A host document that knows one structure type, Setup, through its
// structure provider; it keeps the structure alive.
class HostDocument final : public HostCounted<ITolvDocument, ITolvCSDProvider> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_ITolvCSDProvider) {
      *out = static_cast<ITolvCSDProvider*>(this);
    } else if (iid == IID_ITolvDocument || iid == IID_IUnknown) {
      *out = static_cast<ITolvDocument*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT GetTargetIdentifier(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDeclaration(BSTR, ITolvDeclaration**) override { return E_NOTIMPL; }
  HRESULT QueryType(BSTR, std::int32_t) override { return E_NOTIMPL; }
  HRESULT GetInstanceProxyOfSymbol(IUnknown*, ITolvFBInstanceProxy**) override {
    return E_NOTIMPL;
  }
  HRESULT GetInstanceCount(BSTR, BSTR, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetInstanceProxyOfType(BSTR, ITolvFBInstanceProxy**) override { return E_NOTIMPL; }
  HRESULT GetBlockHandle(BSTR, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetBlockObject(std::int32_t, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetTypeLibrary(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetDefinitionOfType(BSTR typeName, IUnknown** object) override {
    ++typeRequests;
    *object = nullptr;
    if (com::Utf8FromBstr(typeName) != "Setup") return E_FAIL;
    collection->AddRef();
    *object = collection;
    return S_OK;
  }
  HRESULT GetDefinitionOfSymbol(IUnknown*, IUnknown** object) override {
    *object = nullptr;
    return E_FAIL;
  }
  HostCollection* collection = new HostCollection();
  int typeRequests = 0;

 private:
  ~HostDocument() override { collection->Release(); }
};

// The state a program sets through the installed stand-ins reaches the
// library: the current document (a block parameter's type name is asked of
// it), the host-services class (the symbol lookup of a variable's instance
// proxy), and a host's structure under the element collection's id.
bool HostState() {
  bool ok = true;
  tolv::Document* doc = tolv::Document::Create();
  doc->blockParameterTypes["KNOWN"][{2, -1}] = "MotorType";
  TolvFldMgrHelper::SetTolvDocument(doc);
  const int asked = doc->blockRequests;
  const CString typeName = GetBlockParameterTypeName("KNOWN", 2, -1);
  const bool parameter = typeName == "MotorType" && doc->blockRequests > asked;
  std::printf("logic_compiler: the current document gives a block parameter's type: %s\n",
              parameter ? "asked" : "not asked");
  ok = ok && parameter;

  tolv::HostServices* host = tolv::HostServices::Create();
  tolv::RegisterHostServicesClass(host);
  logic_compiler::RenewHostServices();
  auto* proxy = tolv::FBInstanceProxy::Create(false, false);
  auto* declaration = tolv::Declaration::Create();
  declaration->SetInstanceProxy(proxy);
  doc->AddDeclaration("Motor", declaration);
  declaration->Release();
  auto* symbol = tolv::OperandSymbol::Create("Main.M1");
  host->AddSymbol(symbol);
  symbol->Release();
  doc->symbolTypes["Main.M1"] = "Motor";
  HVariableEntry entry;
  entry.m_name = "M1";
  entry.m_localScope = "Main";
  const bool instance = FBProxyFromHVariableEntry(entry, doc).Get() == proxy;
  std::printf("logic_compiler: the registered symbol lookup gives an instance proxy: %s\n",
              instance ? "found" : "not found");
  ok = ok && instance;
  TolvFldMgrHelper::SetTolvDocument(nullptr);
  host->ReleaseSymbols();
  tolv::RegisterHostServicesClass(nullptr);
  logic_compiler::RenewHostServices();
  host->Release();
  proxy->Release();
  doc->Release();

  auto* hostDoc = new HostDocument();
  const bool structure =
      CSDFromUDFBType("Setup", hostDoc).Get() == hostDoc->collection && hostDoc->typeRequests == 1;
  std::printf("logic_compiler: a host's structure under the collection id: %s\n",
              structure ? "found" : "not found");
  ok = ok && structure;
  hostDoc->Release();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: package_user LIBDIR WORKDIR VESK_BLOCK.txt\n");
    return 2;
  }
  const bool script = Script(argv[2]);
  const bool motion = Motion(argv[1]);
  const bool logic = Logic(argv[2], argv[3]);
  const bool types = Types();
  const bool host = HostState();
  return script && motion && logic && types && host ? 0 : 1;
}
