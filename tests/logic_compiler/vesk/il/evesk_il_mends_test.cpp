// Tests of the faults the IL operand and call compile mends: the library's
// operand details stay as they were, a size reference that cannot lift
// its byte writes nothing, a reference visitor stops at its buffer's end,
// a compound operand too large for the staging buffer is refused, and the
// proxy holders and the parameter type lookup answer null or empty where
// the host has nothing. Also the forms the text form does not name: an
// extended parameter reference, the constant proxies and the visitor that
// counts parameter instances.
#include <gtest/gtest.h>

#include "data/ilitems.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operands_test_access.h"
#include "vesk/evesk_il_fixture.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace vesk_test;

namespace {

class ILMendsTest : public ILFixture {
 protected:
  void SetUp() override {
    ILFixture::SetUp();
    ASSERT_TRUE(sorn::EnsureDatabaseLoaded());
    previous_ = SornGetInstructionSet();
    SornSetInstructionSet(SornGetInstructionSetByName("veskinstr"));
  }
  void TearDown() override {
    SornSetInstructionSet(previous_);
    ILFixture::TearDown();
  }
  // A declared INT at %R offset.
  int DeclareInt(const char* name, DWORD offset, int dataTypeCode = -1) {
    HVariableEntry e;
    e.m_name = name;
    e.m_area = MOX_R;
    e.m_offset = offset;
    e.m_kind = PROXY_OP_WORD;
    e.m_size = 2;
    e.m_dataTypeCode = dataTypeCode;
    return project_->VarDec().AddVariableEntry(e);
  }
  EILOperand* Var(int index, unsigned long type = 16, int expected = 13) {
    auto* v = data::ILVariable(index, type);
    v->SetExpectedType(static_cast<EDataType>(expected));
    v->SetExpectedLength(1);
    return v;
  }
  HInstructionSet* previous_ = nullptr;
};

TEST_F(ILMendsTest, TheLibrarysOperandDetailsStayAsTheyWere) {
  // 636 adapts the details of its IN argument (size reference, data type);
  // the instruction set's own record must not keep that.
  const HInstructionDefinition* copy = SornGetInstructionDef(636);
  ASSERT_NE(copy, nullptr);
  const HOperandDetails* in = copy->GetInputOperandDetails(0);
  ASSERT_NE(in, nullptr);
  const int sizeReference = in->m_sizeReference;
  const int enumerated = DeclareInt("E", 3, 43);
  auto* call = new EILInstruction(636);
  call->AddILInput(Var(enumerated));
  call->AddILInput(data::ILConstant(4, 2));
  block_->ListContent()->GetDataList()->AddItem(call);
  Compiles();
  EXPECT_EQ(in->m_sizeReference, sizeReference);
  EXPECT_EQ(static_cast<int>(in->GetDataType()), 36);
}

TEST_F(ILMendsTest, ASizeReferenceWithNoByteToLiftWritesNothing) {
  Compiler().Initialize(false);
  const std::size_t before = Code().size();
  CompileGeneralEUDFBOperand visitor(&Compiler());
  visitor.WriteSizeReference(0x12, 7, true);
  EXPECT_EQ(Code().size(), before) << "no 0xFF and no size reference at code offset 0";
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_UNKNOWN_VALIDATION_ERROR});
}

TEST_F(ILMendsTest, AReferenceVisitorStopsAtItsBuffersEndAndNeverStepsBeforeItsStart) {
  Compiler().Initialize(false);
  BYTE buffer[EUDFBCompileReferenceOperand::kBufferBytes + 8] = {};
  std::uint32_t count = 0;
  EUDFBCompileMemberReferenceOperand visitor(buffer, 9, &count, 0x01020304, &Compiler());
  visitor.AppendSizeReference(0x11, 5, true);
  EXPECT_EQ(count, 0u) << "nothing to lift: nothing appended";
  for (int i = 0; i < 20; ++i) visitor.VisitInstanceData();
  EXPECT_EQ(count, EUDFBCompileReferenceOperand::kBufferBytes);
  EXPECT_TRUE(EUDFBCompileReferenceOperandTestAccess::Overflowed(visitor));
  EXPECT_EQ(buffer[EUDFBCompileReferenceOperand::kBufferBytes], 0) << "past the end stays untouched";
}

TEST_F(ILMendsTest, ACompoundOperandTooLargeForTheStagingBufferIsRefused) {
  // Fourteen nested elements of elements: more group bytes than the staging
  // buffer holds.
  const int table = DeclareInt("A", 100);
  EILOperand* element = Var(table);
  element->SetArrayDimensions(1, 10, 0);
  element->SetElementSizes(2, 2);
  for (int depth = 0; depth < 14; ++depth) {
    auto* outer = Var(table);
    outer->SetArray(element, data::ILConstant(1, 2));
    static_cast<EConstant*>(outer->GetArrayIndex())->SetIndexType(4);
    static_cast<EConstant*>(outer->GetArrayIndex())->SetConstantType(16);
    outer->SetElementSizes(2, 2);
    outer->SetArrayDimensions(1, 10, 0);
    outer->SetText("A[1]...");
    element = outer;
  }
  IL().Op(1, 16, element);
  EXPECT_FALSE(Compiles());
  const auto codes = ErrorCodes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), TOLV_12604_VIA_TOO_COMPLEX), codes.end());
  EXPECT_FALSE(Exists(Base() + ".pdt"));
}

TEST_F(ILMendsTest, ProxyHoldersAnswerNullWhereTheHostHasNothing) {
  FBProxyFromUDFBType noDocument("Pulse", nullptr);
  EXPECT_EQ(noDocument.Get(), nullptr);
  CSDFromUDFBType noProvider("Point", nullptr);
  EXPECT_EQ(noProvider.Get(), nullptr);
  FBProxyFromUDFBType unknown("Nothing", doc_);
  EXPECT_EQ(unknown.Get(), nullptr);
  // Asked each time, nothing cached; an empty name is asked too.
  FBProxyFromUDFBType empty("", doc_);
  const int before = doc_->typeProxyRequests;
  empty.Get();
  empty.Get();
  EXPECT_EQ(doc_->typeProxyRequests, before + 2);
  // A known type: borrowed, kept alive by the document.
  auto* declaration = tolv::Declaration::Create();
  auto* proxy = tolv::FBInstanceProxy::Create(true, true);
  declaration->SetInstanceProxy(proxy);
  doc_->AddDeclaration("Pulse", declaration);
  FBProxyFromUDFBType known("Pulse", doc_);
  EXPECT_EQ(known.Get(), static_cast<ITolvFBInstanceProxy*>(proxy));
  proxy->Release();
  declaration->Release();
}

TEST_F(ILMendsTest, BlockParameterTypeNamesComeFromTheDocumentsBlocks) {
  doc_->blockParameterTypes["Blk"][{0, 1}] = "Point";
  EXPECT_EQ(std::string(GetBlockParameterTypeName(doc_, "Blk", 0, 1)), "Point");
  EXPECT_EQ(std::string(GetBlockParameterTypeName(doc_, "Blk", 1, 1)), "");
  EXPECT_EQ(std::string(GetBlockParameterTypeName(doc_, "Unknown", 0, 1)), "");
  EXPECT_EQ(std::string(GetBlockParameterTypeName(nullptr, "Blk", 0, 1)), "");
  EXPECT_EQ(std::string(GetBlockParameterTypeName("Blk", 0, 1)), "Point") << "the current document";
}

TEST_F(ILMendsTest, AVariableWithoutASegmentIsRefusedWithAReport) {
  HVariableEntry e;
  e.m_name = "C";
  e.m_area = MOX_SYS;  // a place, but no segment of the code
  e.m_offset = 1;
  const int index = project_->VarDec().AddVariableEntry(e);
  IL().Op(1, 16, Var(index));
  EXPECT_FALSE(Compiles());
  // The user's mistake, refused as the ladder's cell is: no internal error.
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_INVALID_REFERENCE});
}

TEST_F(ILMendsTest, AnExtendedParameterReferenceWritesItsPlaceDirectly) {
  // Member Speed (id 1) of the block's function-block type Motor, at byte
  // 6 of segment 9.
  auto* declaration = tolv::Declaration::Create();
  auto* proxy = tolv::FBInstanceProxy::Create(false, false);
  tolv::FBInstanceProxy::Member speed;
  speed.dataType = 13;
  speed.name = "Speed";
  proxy->members[{2, 1}] = speed;
  declaration->SetInstanceProxy(proxy);
  doc_->AddDeclaration("Motor", declaration);
  proxy->Release();
  declaration->Release();
  doc_->parameterLocations[{"Motor", "Speed"}] = {9, 6, 0};
  auto reference = [](HVARINDEX flags) {
    auto* op = new EILOperand(kVarIndexPSB | kVarIndexExtended | flags, 16);
    auto* chain = new HParamStructRef;
    chain->m_list.resize(1);
    chain->m_list[0].kind = 2;
    chain->m_list[0].id = 1;
    chain->m_list[0].structureType = "Motor";
    op->SetExEntry(chain);
    op->SetExpectedType(static_cast<EDataType>(13));
    return op;
  };
  IL().Op(1, 16, reference(0));
  auto* bit = reference(kVarIndexModifier);
  HVariableModifier three;
  three.bitNumber = 3;
  bit->SetModifier(three);
  IL().Op(1, 1, bit);
  ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
  EXPECT_EQ(Body(), (Bytes{0x41, 0x09, 0x09, 0x06, 0, 0, 0, 0x41, 0x08, 0x09, 0x06, 0, 0, 0,
                           0x08}))
      << "bit 3 counts on from the member's first bit: mask 0x08";
}

TEST_F(ILMendsTest, ConstantProxiesTakeTheirKindFromFormatAndSize) {
  const struct {
    std::uint64_t value;
    int size;
    int format;
    bool isSigned;
    EProxyOperandType kind;
  } cases[] = {
      {5, 1, 0, true, PROXY_OP_BYTE_CONST},        {0x8000, 2, 0, false, PROXY_OP_WORD_CONST},
      {0x8000, 2, 0, true, PROXY_OP_INT_CONST},    {0x80000000u, 4, 0, false, PROXY_OP_DWORD_CONST},
      {7, 4, 0, true, PROXY_OP_DINT_CONST},        {0x3FC00000, 4, 4, true, PROXY_OP_REAL_CONST},
      {0x3FF8000000000000ull, 8, 9, true, PROXY_OP_LREAL_CONST},
      {1, 2, 10, true, PROXY_OP_WORD_CONST},
  };
  Compiler().Initialize(false);
  for (const auto& c : cases) {
    EConstant constant(c.value, c.size, c.format, c.isSigned);
    _OperandProxy proxy{};
    _OperandProxy* filled = &proxy;
    ASSERT_TRUE(Compiler().GetOperandProxyForILOperand(&constant, filled)) << c.value;
    EXPECT_EQ(proxy.area, MOX_CONST);
    EXPECT_EQ(proxy.kind, c.kind) << c.value;
    EXPECT_EQ(proxy.Value64() & ((c.size == 8 ? 0 : 1ull << (8 * c.size)) - 1),
              c.value & ((c.size == 8 ? 0 : 1ull << (8 * c.size)) - 1));
  }
  EConstant odd(1, 3);
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  EXPECT_FALSE(Compiler().GetOperandProxyForILOperand(&odd, filled)) << "no 3-byte constants";
}

TEST_F(ILMendsTest, APlainOperandsSizeReferenceAndTheInstanceCounter) {
  Compiler().Initialize(false);
  // A plain operand (no proxy, no definition) whose details ask for a
  // size reference: the 2-byte enumeration size goes ahead of the
  // selector written last.
  HOperandDetails details;
  details.SetDataType(static_cast<EDataType>(39));
  details.m_sizeReference = 1;
  EUDFBOperandCompiler plain(static_cast<ITolvFBInstanceProxy*>(nullptr), doc_, &details);
  EXPECT_TRUE(EUDFBOperandCompilerTestAccess::HasSizeReference(plain));
  const std::uint8_t seg = 0x08;
  Compiler().WriteByteBuffer(&seg, 1, false);
  CompileGeneralEUDFBOperand visitor(&Compiler());
  visitor.m_nonDiscreteSelector = 0x08;
  const std::size_t before = Code().size() - 1;
  plain.CompileOperand(visitor);
  const Bytes code = Code();
  EXPECT_EQ(Bytes(code.begin() + static_cast<long>(before), code.end()),
            (Bytes{0x12, 0x02, 0, 0, 0, 0x08, 0x08}));
  // The counter of parameter instances: one per instance walk, none for
  // selector 5.
  std::uint8_t counter = 0;
  EUDFBCompileUDFBParameterInstanceData counting(&counter, 9);
  EUDFBCompileUDFBParameterInstanceData none(&counter, 5);
  auto* proxy = tolv::FBInstanceProxy::Create(false, false);
  EUDFBOperandCompiler instance(proxy, doc_, nullptr);
  proxy->Release();
  instance.CompileParameterInstanceData(counting);
  instance.CompileParameterInstanceData(counting);
  instance.CompileParameterInstanceData(none);
  EXPECT_EQ(counter, 2);
}

}  // namespace
