// Newer-family compiler: constant operands, their checks and widths, and
// the size reference.
#include <cstdlib>
#include <cstring>

#include "vesk/evesk_operand_fixture.h"

using namespace vesk_test;

namespace {

class VeskConstants : public OperandFixture {
 protected:
  // A box head whose special declaration gives the details; the constant
  // is the head's length constant.
  struct Constant {
    const char* text;
    int size;
    int format;
    bool isSigned = false;
  };
  void SetUp() override {
    OperandFixture::SetUp();
    Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
    details_.SetDataType(static_cast<EDataType>(13));
    details_.SetIdentifier("LEN");
    details_.SetConstantRules(true, false);
    head_ = At<ELadderFunctionHead>(0, 2);
    ELadderFunctionHead::SpecialDeclInfo info;
    info.second = &details_;
    head_->SetSpecialDeclInfo(info);
  }
  // processConstant of the head with constant c; the bytes it wrote.
  Bytes Compile(const Constant& c, bool* result = nullptr) {
    ELadderConstant constant;
    if (c.format == 9) {
      // A double as it stands, also below the normal range.
      constant.Init("0", 8, 0, 9, nullptr);
      const double d = std::strtod(c.text, nullptr);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      constant.SetData(bits);
    } else {
      EXPECT_TRUE(constant.Init(c.text, c.size, 0, c.format, nullptr)) << c.text;
    }
    if (c.isSigned) constant.SetSigned(true);
    head_->SetLengthConstant(&constant);
    host_->errors.clear();
    const std::size_t before = Code().size();
    const bool r = Compiler().processConstant(head_, 0, 2);
    if (result) *result = r;
    const Bytes all = Code();
    return Bytes(all.begin() + static_cast<long>(before), all.end());
  }
  HOperandDetails details_;
  ELadderFunctionHead* head_ = nullptr;
};

TEST_F(VeskConstants, IntegerTypesRangesAndWidths) {
  struct Case {
    int dataType;
    Constant constant;
    Bytes bytes;  // empty: refused with TOLV_CONSTANT_WRONG_TYPE
  };
  const Case cases[] = {
      {13, {"32767", 2, 1, true}, {0x04, 0xFF, 0x7F}},
      {13, {"-32768", 2, 1}, {0x04, 0x00, 0x80}},
      {13, {"32768", 4, 1, true}, {}},
      {13, {"65535", 4, 0}, {0x04, 0xFF, 0xFF}},  // an unsigned kind: the unsigned range
      {6, {"4294967295", 4, 0}, {0x05, 0xFF, 0xFF, 0xFF, 0xFF}},
      {7, {"-1", 4, 1}, {}},
      {3, {"255", 2, 1}, {0x03, 0xFF}},
      {3, {"256", 2, 1}, {}},
      {2, {"1", 2, 1}, {0x03, 0x01}},
      {2, {"2", 2, 1}, {}},
      {34, {"65535", 4, 1}, {0x04, 0xFF, 0xFF}},
      {34, {"65536", 4, 1}, {}},
      // Types 0 and 1 are written with 2 bytes: what does not fit is refused.
      {1, {"65535", 4, 1}, {0x04, 0xFF, 0xFF}},
      {1, {"65536", 4, 1}, {}},
      {0, {"70000", 4, 1}, {}},
      {0, {"-32768", 2, 1}, {0x04, 0x00, 0x80}},
      {13, {"1", 8, 1}, {}},   // an 8-byte integer
      {28, {"1", 2, 1}, {}},   // an integer on a REAL operand
      {99, {"1", 2, 1}, {}},   // a type outside the table
  };
  for (const Case& c : cases) {
    details_.SetDataType(static_cast<EDataType>(c.dataType));
    bool result = false;
    const Bytes b = Compile(c.constant, &result);
    EXPECT_EQ(b, c.bytes) << c.dataType << " " << c.constant.text;
    EXPECT_EQ(result, !c.bytes.empty()) << c.dataType << " " << c.constant.text;
    if (c.bytes.empty()) {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_CONSTANT_WRONG_TYPE})) << c.constant.text;
    }
  }
  details_.SetDataType(static_cast<EDataType>(13));
  Compile({"32768", 4, 1, true});
  ASSERT_EQ(host_->errors.size(), 1u);
  EXPECT_NE(host_->errors[0].message.find("32768"), std::string::npos) << "the value as text";
  EXPECT_EQ(LastContext(), "Blk\\0\\2\\0");
}

TEST_F(VeskConstants, FloatingPointRanges) {
  struct Case {
    int dataType;
    Constant constant;
    bool ok;
  };
  const Case cases[] = {
      {28, {"0.0", 4, 4}, true},
      // A double on a REAL: only one a float holds exactly (the smallest
      // float, 0.5), never one it would round (1.401298e-45, 1.00000001).
      {28, {"1.4012984643248171e-45", 8, 9}, true},
      {28, {"1.401298e-45", 8, 9}, false},
      {28, {"1.0e-45", 8, 9}, false},
      {28, {"0.5", 8, 9}, true},
      {28, {"1.00000001", 8, 9}, false},
      {28, {"16777217.0", 8, 9}, false},
      // A REAL subnormal as the float it is.
      {28, {"1.0e-40", 4, 4}, true},
      {28, {"3.4028230607370965e+38", 8, 9}, true},
      {28, {"3.4028234663852886e+38", 8, 9}, false},
      {28, {"1.0e39", 8, 9}, false},
      {37, {"1.0e-310", 8, 9}, false},
      {37, {"1.0e300", 8, 9}, true},
      {13, {"1.5", 4, 4}, false},
  };
  for (const Case& c : cases) {
    details_.SetDataType(static_cast<EDataType>(c.dataType));
    bool result = false;
    const Bytes b = Compile(c.constant, &result);
    EXPECT_EQ(result, c.ok) << c.constant.text;
    if (c.ok) {
      EXPECT_EQ(b.size(), c.dataType == 37 ? 9u : 5u) << c.constant.text;
      EXPECT_EQ(b.at(0), c.dataType == 37 ? 0x10 : 0x05) << c.constant.text;
    } else {
      EXPECT_TRUE(b.empty()) << c.constant.text;
    }
  }
  // A refused double says why.
  details_.SetDataType(static_cast<EDataType>(28));
  Compile({"1.00000001", 8, 9});
  ASSERT_EQ(host_->errors.size(), 1u);
  EXPECT_NE(host_->errors[0].message.find("(a REAL holds it only rounded)."), std::string::npos)
      << host_->errors[0].message;
  // A floating constant fails any constant check but 0.
  details_.SetConstantCheck(1);
  EXPECT_TRUE(Compile({"1.0", 4, 4}).empty());
}

TEST_F(VeskConstants, ConstantChecksAndTheirCodes) {
  details_.SetDataType(static_cast<EDataType>(13));
  struct Case {
    int check;
    const char* value;
    long code;  // 0 accepted
  };
  const Case cases[] = {
      {3, "2048", 0},    {3, "2049", TOLV_CONSTANT_WRONG_TYPE},
      {3, "0", TOLV_CONSTANT_WRONG_TYPE},
      {17, "6", TOLV_CONSTANT_WRONG_TYPE}, {17, "7", 0},
      {19, "1", 0},      {19, "2", TOLV_CONSTANT_WRONG_TYPE},
      {27, "8", 0},      {27, "9", TOLV_CONSTANT_WRONG_TYPE},
      // Box-length checks without a box length (L = 0) refuse every value.
      {7, "0", TOLV_NOT_ZERO_TO_LEN_MINUS_1},
      {11, "1", TOLV_NOT_1_TO_16_TIMES_LEN},
      {25, "1", TOLV_12534_NOT_1_TO_LEN},
  };
  for (const Case& c : cases) {
    details_.SetConstantCheck(c.check);
    bool result = false;
    Compile({c.value, 2, 1, true}, &result);
    EXPECT_EQ(result, c.code == 0) << c.check << " " << c.value;
    if (c.code) {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{c.code})) << c.check << " " << c.value;
    }
  }
}

TEST_F(VeskConstants, BoxLengthChecksOnADataInput) {
  // A data input beside a box of length 4 (its head's length constant).
  ELadderConstant length;
  length.Init("4", 2, 0, 1, nullptr);
  head_->SetLengthConstant(&length);
  HOperandDetails pin;
  pin.SetDataType(static_cast<EDataType>(13));
  pin.SetIdentifier("N");
  pin.SetConstantRules(true, false);
  pin.SetConstantCheck(7);
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(&pin, nullptr);
  auto* input = At<ELadderDataInput>(1, 1);
  for (auto [text, ok] : {std::pair{"0", true}, {"3", true}, {"4", false}}) {
    ELadderConstant c;
    c.Init(text, 2, 0, 1, nullptr);
    c.SetSigned(true);
    input->SetConstant(&c, false);
    host_->errors.clear();
    EXPECT_EQ(Compiler().processConstant(input, 1, 1), ok) << text;
  }
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_NOT_ZERO_TO_LEN_MINUS_1}));
  // Check 12 on a box of 17: the length is reported at the box, and the
  // constant is still written.
  length.Init("17", 2, 0, 1, nullptr);
  head_->SetLengthConstant(&length);
  pin.SetConstantCheck(12);
  ELadderConstant five;
  five.Init("5", 2, 0, 1, nullptr);
  input->SetConstant(&five, false);
  host_->errors.clear();
  const std::size_t before = Code().size();
  EXPECT_TRUE(Compiler().processConstant(input, 1, 1));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_REQUIRES_1TO16_LEN}));
  EXPECT_EQ(LastContext(), "Blk\\1\\2\\0");
  EXPECT_EQ(Code().size(), before + 3);
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(nullptr, nullptr);
}

TEST_F(VeskConstants, PlaceRules) {
  // An output cell cannot hold a constant.
  auto* output = At<ELadderDataOutput>(1, 3);
  EXPECT_FALSE(Compiler().processConstant(output, 1, 3));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_CONSTANT_CANT_BE_OUTPUT}));
  // A place that takes no constant.
  details_.SetConstantRules(false, false);
  Compile({"1", 2, 1});
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_UNEXPECTED_CONSTANT}));
  // No details at all.
  head_->SetSpecialDeclInfo({});
  Compile({"1", 2, 1});
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_UNEXPECTED_CONSTANT}));
}

TEST_F(VeskConstants, EnumerationsCompareTheirTypeWithoutCase) {
  details_.SetEnumSubType("Colour");
  ELadderConstant constant;
  constant.Init("2", 2, 0, 1, nullptr);
  constant.SetFormat(kConstFormatEnum);
  constant.m_enumTypeName = "COLOUR";
  head_->SetLengthConstant(&constant);
  const std::size_t before = Code().size();
  EXPECT_TRUE(Compiler().processConstant(head_, 0, 2));
  EXPECT_EQ(Slice(Code(), before, 3), (Bytes{0x04, 0x02, 0x00}));
  constant.m_enumTypeName = "Shape";
  head_->SetLengthConstant(&constant);
  EXPECT_FALSE(Compiler().processConstant(head_, 0, 2));
}

TEST_F(VeskConstants, SizeReferenceBytes) {
  struct Case {
    unsigned long bits, bytes;
    Bytes written;
  };
  const Case cases[] = {{16, 0, {0x12, 2, 0, 0, 0}}, {0, 2, {0x12, 2, 0, 0, 0}},
                        {12, 0, {}},                 {0, 0, {}},
                        {16, 2, {}}};
  for (const Case& c : cases) {
    const std::size_t before = Code().size();
    EXPECT_EQ(Compiler().writeSizeRefByte(c.bits, c.bytes), !c.written.empty());
    const Bytes all = Code();
    EXPECT_EQ(Bytes(all.begin() + static_cast<long>(before), all.end()), c.written);
  }
}

TEST_F(VeskConstants, SizeReferenceOfAnInputTakesTheOutputsType) {
  HOperandDetails in;
  in.SetDataType(static_cast<EDataType>(13));
  in.SetIdentifier("IN");
  in.SetConstantRules(true, false);
  in.m_sizeReference = 1;
  HOperandDetails out;
  out.SetDataType(static_cast<EDataType>(39));
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(&in, &out);
  auto* input = At<ELadderDataInput>(1, 1);
  ELadderConstant c;
  c.Init("7", 2, 0, 1, nullptr);
  input->SetConstant(&c, false);
  const std::size_t before = Code().size();
  EXPECT_TRUE(Compiler().processConstant(input, 1, 1));
  EXPECT_EQ(Slice(Code(), before, 8), (Bytes{0x12, 2, 0, 0, 0, 0x04, 7, 0}));
  // The identifier is compared with regard to case: no size, refused.
  in.SetIdentifier("In");
  host_->errors.clear();
  const std::size_t after = Code().size();
  EXPECT_FALSE(Compiler().processConstant(input, 1, 1));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INVALID_REFERENCE}));
  EXPECT_EQ(Code().size(), after);
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(nullptr, nullptr);
}

}  // namespace
