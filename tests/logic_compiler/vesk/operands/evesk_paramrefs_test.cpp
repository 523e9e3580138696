// Newer-family compiler: parameter references (decoding, the byte forms of
// computed, array and element-select references, parameter structures)
// and the parameter-size and alignment checks.
#include <cstring>

#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/evesk_operand_fixture.h"
#include "vesk/operands/evesk_proxies.h"

using namespace vesk_test;

namespace {

// Calls the compiler's parameter methods one at a time, on parameter lists and operand details set
// by hand, and checks the return value, the bytes written and the error codes the host collects.
class VeskParamRefs : public OperandFixture {
 protected:
  // Fields not passed in stay zero through e{}. Position and index are separate keys: decodePsbRef
  // finds an entry by position, while the function-block form in decodePsbRefParam goes by index,
  // which is 64 for the power-flow output.
  static tagVeskPitEntry Entry(std::uint8_t type, std::uint32_t length, std::uint8_t position,
                               std::uint8_t index) {
    tagVeskPitEntry e{};
    e.type = type;
    e.length = length;
    e.position = position;
    e.index = index;
    return e;
  }
};

TEST_F(VeskParamRefs, DecodingFindsInputsOutputsAndThePowerFlowOutput) {
  Compiler().Initialize(false);
  auto& c = Compiler();
  // Results are counted through the inputs and then the outputs, from zero. With three inputs and
  // two outputs here, the second output becomes parameter 4.
  State().m_inputs = {Entry(2, 4, 1, 0), Entry(3, 2, 2, 1), Entry(0, 16, 3, 2)};
  State().m_outputs = {Entry(2, 1, 14, 0), Entry(0, 1, 15, 64)};
  short index = 0, element = 0;
  unsigned char size = 0, flag = 0;
  // The low byte is the entry's position and the high byte a one-based element. 0x0302 is position
  // 2, which is the second input and so index 1, and element 3, which comes back as 2.
  EXPECT_TRUE(c.decodePsbRef(0x0302, index, element, size, flag));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(element, 2);
  EXPECT_EQ(flag, 0);
  // Position 15 is the second output, so the index is 3 + 1 = 4, and the flag is 1 for an output
  // where the input above gave 0.
  EXPECT_TRUE(c.decodePsbRef(0x010F, index, element, size, flag));
  EXPECT_EQ(index, 4) << "the power-flow output is the last parameter";
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(c.decodePsbRef(0x0109, index, element, size, flag)) << "no such parameter";
  // Function-block references: the instance, an input by its index field,
  // the power-flow output, and the address flag.
  unsigned char kind = 0;
  bool address = false;
  HVARINDEX vi = 0;
  // The number 65 stands for the instance itself. It comes back unchanged as the index, with 255
  // in place of a real size; both values go into fillBufferForPSBComputedRef in the ByteForms
  // test.
  SornVarIndexInitForUDFB(vi, 0, 65, 1, 0);
  EXPECT_TRUE(c.decodePsbRefParam(vi, index, element, size, kind, &address));
  EXPECT_EQ(index, 65);
  EXPECT_EQ(size, 255);
  // 8192 is the address flag, carried in the same number as the index field, so decoding has to
  // strip it: 2 | 8192 gives index 2 and address true. A match on position 2 instead would have
  // given index 1.
  SornVarIndexInitForUDFB(vi, 0, 2 | 8192, 1, 0);
  EXPECT_TRUE(c.decodePsbRefParam(vi, index, element, size, kind, &address));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(address);
  SornVarIndexInitForUDFB(vi, 1, 64, 1, 0);
  EXPECT_TRUE(c.decodePsbRefParam(vi, index, element, size, kind, &address));
  EXPECT_EQ(index, 4);
  SornVarIndexInitForUDFB(vi, 2, 0, 1, 0);
  EXPECT_FALSE(c.decodePsbRefParam(vi, index, element, size, kind, &address)) << "no members";
}

TEST_F(VeskParamRefs, ByteForms) {
  Compiler().Initialize(false);
  BYTE b[64] = {};
  // The worked example: a 2-byte element 3 of parameter 1, operand size 2.
  std::uint32_t n = Compiler().fillBufferForPSBComputedArrayRef(b, 9, 1, 3, 2, 2, nullptr);
  // The second byte counts what follows it: 0x0D is 13 of the 15 bytes. The element size takes one
  // byte here and the element number two, which is why larger elements need another form.
  EXPECT_EQ(Bytes(b, b + n), (Bytes{0x0C, 0x0D, 0x81, 0x02, 0x09, 0x02, 0x01, 0x04, 0x03, 0x00,
                                    0x02, 0x00, 0x00, 0x00, 0x0D}));
  // An element above 255 bytes: the large form, and firmware feature 83.
  n = Compiler().fillBufferForPSBComputedArrayRef(b, 9, 1, 3, 300, 2, nullptr);
  // The element size and the element number take four bytes each in this form, low byte first: 300
  // is 2C 01 00 00. The count byte follows the same rule as before, 0x15 being 21 of 23 bytes.
  EXPECT_EQ(Bytes(b, b + n),
            (Bytes{0x0C, 0x15, 0x83, 0x2C, 0x01, 0, 0, 3, 0, 0, 0, 0x09, 0x02, 0x01, 0x06, 0x04,
                   0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0D}));
  // The list holds 83 alone, so the small form written before it asked for no firmware feature.
  EXPECT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{83}));
  // A size of 255 marks a structure whose real size must be put in first, as
  // AdjustElementAndOperandSizeForStruct does. With a null last argument nothing is written and
  // the length is 0.
  EXPECT_EQ(Compiler().fillBufferForPSBComputedArrayRef(b, 9, 1, 3, 255, 2, nullptr), 0u);
  // The instance itself, and a plain parameter.
  n = Compiler().fillBufferForPSBComputedRef(b, 9, 0, 65, 1, 255, 1, nullptr);
  EXPECT_EQ(Bytes(b, b + n), (Bytes{0x09, 0x05, 0, 0, 0, 0, 0x09, 0x09, 0, 0, 0, 0}));
  n = Compiler().fillBufferForPSBComputedRef(b, 8, 0, 4, 1, 2, 2, nullptr);
  EXPECT_EQ(Bytes(b, b + n), (Bytes{0x08, 0x02, 0x04}));
  // Element select, plain and inside a bit group (its length is counted).
  n = Compiler().fillBufferForElementSelect(b, 3, 2, 0x10, 0, 0);
  EXPECT_EQ(Bytes(b, b + n),
            (Bytes{0x0C, 0x0E, 0x82, 0x09, 0x02, 3, 0x10, 0, 0, 0, 0xFF, 2, 0, 0, 0, 0x0D}));
  n = Compiler().fillBufferForElementSelect(b, 3, 2, 0x10, 1, 5);
  // The bit group wraps a whole element select: 3 bytes of head, the 16 bytes of the inner group,
  // 1 for the bit number, 4 for the width and 1 closing byte make 25. The outer count is therefore
  // 0x17, or 23.
  ASSERT_EQ(n, 25u);
  EXPECT_EQ(Slice(Bytes(b, b + n), 0, 3), (Bytes{0x0C, 0x17, 0x80}));
  EXPECT_EQ(Slice(Bytes(b, b + n), 14, 11), (Bytes{1, 0, 0, 0, 0x0D, 5, 2, 0, 0, 0, 0x0D}))
      << "inner width 1, then the bit number and the width";
}

// The one writer of a member chain's bytes (both roads call it): each
// form, exact bytes. A chain whose root is no input is written at its
// place; one of an input as the element select of that input's entry.
TEST(ParameterChainBytes, EachFormOfAChainExactly) {
  using logic_compiler::vesk::ParameterChain;
  using logic_compiler::vesk::ParameterChainBytes;
  using logic_compiler::vesk::ParameterChainSize;
  using logic_compiler::vesk::SizeReference;
  // The parameter field is left at its default, and that alone selects the form written at the
  // chain's own place. Setting it, as the next chain does, turns the same offset into an element
  // select.
  ParameterChain direct;  // at its place: segment 9, byte 6
  direct.selector = 9;
  direct.offset = 6;
  ParameterChain input = direct;  // a member of input entry 2, 4 bytes wide
  input.parameter = 2;
  input.memberWidth = 4;
  // The mask already names the bit, so this chain is used with no bit number. bitMember also
  // changes the measured prefix, from 0x12 with a count of bytes to 0x11 with a count of bits.
  ParameterChain flag = input;  // a BOOL member: bit 3 of byte 6
  flag.mask = 0x08;
  flag.memberWidth = 1;
  flag.bitMember = true;
  // Bit numbers count from 0 here and -1 means none, unlike the one-based bitIndex of
  // _OperandProxy. Bit 12 from byte 6 gives byte 6 + 12/8 = 7 and mask 1 << 4 = 0x10. One row
  // fills a ParameterChain by field order, so reordering that struct's fields would change what
  // the row tests.
  const struct {
    const char* what;
    ParameterChain chain;
    std::uint8_t form;
    int bit;
    std::uint16_t placeWidth;
    bool measured;
    Bytes bytes;
  } cases[] = {
      {"word at its place", direct, 0x09, -1, 2, false, {0x09, 9, 6, 0, 0, 0}},
      {"bit form at its place, no mask", direct, 0x08, -1, 1, false, {0x08, 9, 6, 0, 0, 0, 0xFF}},
      {"bit 12 at its place: byte 7, bit 4", direct, 0x08, 12, 1, false,
       {0x08, 9, 7, 0, 0, 0, 0x10}},
      {"member as wide as its type", input, 0x09, -1, 2, false,
       {0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 6, 0, 0, 0, 0xFF, 4, 0, 0, 0, 0x0D}},
      {"no width of its own: the place's", {9, 6, 0, 0, false, 2}, 0x09, -1, 2, false,
       {0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 6, 0, 0, 0, 0xFF, 2, 0, 0, 0, 0x0D}},
      {"bit 12 of it: byte 7, bit 4, one bit wide", input, 0x08, 12, 2, false,
       {0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 7, 0, 0, 0, 0x10, 1, 0, 0, 0, 0x0D}},
      {"a BOOL member", flag, 0x08, -1, 1, false,
       {0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 6, 0, 0, 0, 0x08, 1, 0, 0, 0, 0x0D}},
      {"measured: its own bytes", input, 0x09, -1, 2, true,
       {0x12, 4, 0, 0, 0, 0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 6, 0, 0, 0, 0xFF, 4, 0, 0, 0, 0x0D}},
      {"measured BOOL member: one bit", flag, 0x08, -1, 1, true,
       {0x11, 1, 0, 0, 0, 0x0C, 0x0E, 0x82, 0x09, 0x02, 2, 6, 0, 0, 0, 0x08, 1, 0, 0, 0, 0x0D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The longest rows are the measured ones, 5 bytes of prefix and 16 of element select, so
    // kParameterChainBytes must be at least 21.
    BYTE b[logic_compiler::vesk::kParameterChainBytes] = {};
    const std::uint32_t n = ParameterChainBytes(b, c.chain, c.form, c.bit, c.placeWidth,
                                                ParameterChainSize(c.chain, c.measured));
    EXPECT_EQ(Bytes(b, b + n), c.bytes);
  }
}

TEST_F(VeskParamRefs, StructureSizesThatDoNotFitAreRefused) {
  Compiler().Initialize(false);
  tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(false, false);
  proxy->instanceAnswer = 1;  // mapped instance data in non-discrete memory
  EUDFBOperandCompiler compiler(proxy, doc_, nullptr);
  proxy->Release();
  // The 255 passed in as element size below is replaced by this number, and the operand size, a
  // count on entry, is multiplied by it: 1 * 40000 still fits 16 bits, 2 * 40000 does not.
  compiler.m_byteSize = 40000;
  std::uint32_t element = 255, operand = 1;
  EXPECT_TRUE(Compiler().AdjustElementAndOperandSizeForStruct(element, operand, 1, &compiler));
  EXPECT_EQ(element, 40000u);
  EXPECT_EQ(operand, 40000u);
  element = 255;
  operand = 2;
  EXPECT_FALSE(Compiler().AdjustElementAndOperandSizeForStruct(element, operand, 1, &compiler))
      << "80000 bytes do not fit the 16-bit width";
  // Both sizes are passed by reference and overwritten on success, so they are set again before
  // each call.
  element = 255;
  operand = 1;
  EXPECT_FALSE(Compiler().AdjustElementAndOperandSizeForStruct(element, operand, 2, nullptr))
      << "an element of an unknown structure";
}

TEST_F(VeskParamRefs, FullParameterNames) {
  Compiler().Initialize(false);
  auto* outer = tolv::FBInstanceProxy::Create(false, false);
  tolv::FBInstanceProxy::Member axis;
  axis.dataType = 6;
  axis.count = 8;
  axis.name = "Axis";
  // Members are keyed by kind and id, the same pair that a list entry carries below. The entry's
  // structureType names the declaration whose proxy is searched for that pair.
  outer->members[{2, 1}] = axis;
  auto* inner = tolv::FBInstanceProxy::Create(false, false);
  tolv::FBInstanceProxy::Member speed;
  speed.dataType = 13;
  speed.name = "Speed";
  inner->members[{2, 3}] = speed;
  for (auto [name, proxy] : {std::pair{"Outer", outer}, {"Inner", inner}}) {
    auto* d = tolv::Declaration::Create();
    d->SetInstanceProxy(proxy);
    doc_->AddDeclaration(name, d);
    d->Release();
    proxy->Release();
  }
  std::vector<_tagPARAM_STRUCT_REF_ENTRY> list(2);
  list[0].kind = 2;
  list[0].id = 1;
  // This is not the subscript as printed: 4 comes out as [001] for this member.
  list[0].elementIndex = 4;
  list[0].structureType = "Outer";
  list[1].kind = 2;
  list[1].id = 3;
  list[1].structureType = "Inner";
  EQorParamRefCompiler names(&Compiler());
  CString text;
  names.GetFullParamName(list, text);
  EXPECT_STREQ(text, "Axis[001].Speed");
  list[1].structureType = "Unknown";
  // The text still holds the earlier name, so this also shows that the result replaces it and does
  // not append to it. No dot is left behind the last link that was named.
  names.GetFullParamName(list, text);
  EXPECT_STREQ(text, "Axis[001]") << "the walk stops at the first link it cannot name";
}

TEST_F(VeskParamRefs, ParameterSizes) {
  Draw("* C:%M1\n");
  HOperandDetails d;
  _OperandProxy p{};
  p.area = MOX_PARAM;
  struct Case {
    int dataType;
    std::int16_t operandLength;
    int parameterType;
    std::uint32_t length;
    bool ok;
  };
  const Case cases[] = {
      {2, 16, 0, 16, true},  {2, 17, 0, 16, false},  // BOOL parameter of 16 bits
      {6, 2, 3, 2, true},    {6, 3, 3, 2, false},    // 4-byte elements
      {13, 4, 2, 4, true},   {13, 5, 2, 4, false},
      // A parameter of 40000 4-byte elements is larger than any operand:
      // its size does not wrap into a small one.
      {6, 100, 3, 40000, true},
  };
  for (const Case& c : cases) {
    d.SetDataType(static_cast<EDataType>(c.dataType));
    // Despite its name, m_parameterLength holds the operand's length in this check; the
    // parameter's own length is the separate argument c.length. Equal lengths pass and one more is
    // refused, as with 16 and 17 against 16.
    d.m_parameterLength = c.operandLength;
    host_->errors.clear();
    EXPECT_EQ(Compiler().checkParamSize(At(0, 1), &p, 0, 1, &d, c.length, c.parameterType, "", false),
              c.ok)
        << c.dataType << "/" << c.operandLength;
    if (!c.ok) {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_FORMAL_PARM_SIZE_MISMATCH}));
    }
  }
  // A bit reference to a bit parameter passes only with length 1.
  d.SetDataType(static_cast<EDataType>(2));
  p.bitIndex = 3;
  d.m_parameterLength = 1;
  EXPECT_TRUE(Compiler().checkParamSize(At(0, 1), &p, 0, 1, &d, 16, 0, "", false));
  // The parameter has room for 16, so it is the bit index set above that makes a length of 2 fail,
  // not the size.
  d.m_parameterLength = 2;
  EXPECT_FALSE(Compiler().checkParamSize(At(0, 1), &p, 0, 1, &d, 16, 0, "", false));
  // Structure types by name and GUID.
  p.bitIndex = 0;
  d.SetDataType(static_cast<EDataType>(36));
  d.m_structureTypeName = "Motor";
  d.m_parameterLength = 1;
  // The parameter's type arrives as a GUID and is turned into a name through the host, then
  // compared without regard to case: "MOTOR" matches "Motor". A GUID with no name is reported as a
  // type mismatch, not a size mismatch.
  host_->typeNames["{1234}"] = "MOTOR";
  EXPECT_TRUE(Compiler().checkParamSize(At(0, 1), &p, 0, 1, &d, 4, 130, "{1234}", false));
  // Refused checks above left their codes in the list, and the comparison below expects exactly
  // one.
  host_->errors.clear();
  EXPECT_FALSE(Compiler().checkParamSize(At(0, 1), &p, 0, 1, &d, 4, 130, "{9999}", false));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_FORMAL_PARM_TYPE_MISMATCH}));
}

TEST_F(VeskParamRefs, AlignmentOfBoolArrayElementsInSymbolicBitAreas) {
  Draw("* C:%M1\n");
  HOperandDetails d;
  d.SetDataType(static_cast<EDataType>(13));
  HVariableEntry array;
  array.m_name = "Flags";
  // The second dimension is the row length used to flatten a two-part subscript: [1,0] is bit 1 *
  // 8 + 0 = 8 and starts a byte, [1,1] is bit 9 and does not. It is looked up from the declared
  // array, since the entries tested carry only a name.
  array.m_dimension2 = 8;
  Declare(array);
  _OperandProxy p{};
  p.area = MOX_SYM_40000000;
  struct Case {
    const char* name;
    bool aligned;
  };
  // The subscript is read from the end of the name, so "Flags[3]x" and plain "Flags" have none to
  // test and pass.
  for (const Case& c : {Case{"Flags[8]", true}, {"Flags[4]", false}, {"Flags[1,0]", true},
                        {"Flags[1,1]", false}, {"Flags[3]x", true}, {"Flags", true}}) {
    HVariableEntry e;
    e.m_name = c.name;
    host_->errors.clear();
    EXPECT_EQ(Compiler().isReferenceAligned(At(0, 1), &p, &d, &e, 0, 1), c.aligned) << c.name;
    if (!c.aligned) {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_MUST_BE_BYTE_ALIGNED}));
    }
  }
  // One bit per element is never tested.
  d.SetDataType(static_cast<EDataType>(2));
  // The same name was refused above under data type 13, so only the data type makes the
  // difference.
  HVariableEntry e;
  e.m_name = "Flags[4]";
  EXPECT_TRUE(Compiler().isReferenceAligned(At(0, 1), &p, &d, &e, 0, 1));
}

}  // namespace

namespace {

class VeskProxyHolders : public OperandFixture {};

// The lookup runs in steps: scope and name give "Main.M1", the document maps that symbol to the
// type "Motor", and the declaration of that name supplies both the instance proxy and the
// collection.
TEST_F(VeskProxyHolders, VariableEntriesFindTheirInstanceAndStructure) {
  auto* proxy = tolv::FBInstanceProxy::Create(false, false);
  auto* collection = tolv::ElementCollection::Create(3);
  auto* declaration = tolv::Declaration::Create();
  declaration->SetInstanceProxy(proxy);
  declaration->SetCollection(collection);
  doc_->AddDeclaration("Motor", declaration);
  declaration->Release();
  auto* symbol = tolv::OperandSymbol::Create("Main.M1");
  host_->AddSymbol(symbol);
  symbol->Release();
  doc_->symbolTypes["Main.M1"] = "Motor";
  HVariableEntry entry;
  entry.m_name = "M1";
  entry.m_localScope = "Main";
  EXPECT_STREQ(VariableNameWithScope(entry), "Main.M1");
  FBProxyFromHVariableEntry fb(entry, doc_);
  EXPECT_EQ(fb.Get(), proxy);
  FBProxyFromHVariableEntry copy(fb);
  EXPECT_EQ(static_cast<ITolvFBInstanceProxy*>(copy), proxy);
  CSDFromHVariableEntry csd(entry, doc_);
  EXPECT_EQ(csd.Get(), collection);
  // The lookup is made again on each Get, so a changed name takes effect at once, and "Main.M2"
  // has no type to find. The entry must therefore outlive its holders.
  entry.m_name = "M2";  // the holders keep a reference to the entry
  EXPECT_EQ(fb.Get(), nullptr);
  EXPECT_EQ(csd.Get(), nullptr);
  // The test keeps its own references until here because the comparisons above need both pointers
  // to stay valid.
  proxy->Release();
  collection->Release();
}

}  // namespace
