// Newer-family compiler: element counts of symbolic variables from the
// host's symbol objects, symbol bit sizes, and the bit, byte and mask
// conversions.
#include "vesk/evesk_symbolsizes.h"

#include <gtest/gtest.h>

#include "tolv/tolv.h"

namespace {

using logic_compiler::vesk::SymbolHolder;

// A symbolic variable of the host: an array (with lower bounds and an array
// object) or a scalar, and its type definition.
class FakeType : public ComObject<ITolvTypeDefinition>, public ITolvRealTypeInfo {
 public:
  FakeType(GUID kind, std::int32_t size, std::int32_t isDouble)
      : kind_(kind), size_(size), double_(isDouble) {}
  // IUnknown is answered through the ITolvTypeDefinition base, so the object shows one identity
  // pointer whichever interface the question came through.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_ITolvTypeDefinition || iid == IID_IUnknown) {
      *out = static_cast<ITolvTypeDefinition*>(this);
    } else if (iid == IID_ITolvRealTypeInfo) {
      *out = static_cast<ITolvRealTypeInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // This reference belongs to the caller, who has to release it. The refusal above returns
    // before it, so a null answer carries no count.
    AddRef();
    return S_OK;
  }
  // Forwards to the count in ComObject, so references taken through either interface move the same
  // number and the object goes away when the last one is given back.
  std::uint32_t AddRef() override { return ComObject<ITolvTypeDefinition>::AddRef(); }
  std::uint32_t Release() override { return ComObject<ITolvTypeDefinition>::Release(); }
  HRESULT GetKind(GUID* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT ReadValue(std::int32_t, std::int32_t, VARIANT*) override { return E_NOTIMPL; }
  HRESULT WriteValue(std::int32_t, std::int32_t, VARIANT) override { return E_NOTIMPL; }
  // Answers size_ whatever the kind is, which lets a test give a misleading size (99 for a bit)
  // and see that it is ignored.
  HRESULT GetKindSize(std::int32_t* size) override {
    *size = size_;
    return S_OK;
  }
  HRESULT GetIsDouble(std::int32_t* isDouble) override {
    *isDouble = double_;
    return S_OK;
  }

 private:
  GUID kind_;
  std::int32_t size_, double_;
};

class FakeVariable : public ComObject<ITolvSymbolVariable>, public ITolvArrayAccess {
 public:
  FakeVariable* array = nullptr;  // the array object (owned), for an array
  // packedLow holds the first dimension's lower bound in its low 16 bits and the second's in the
  // high 16. A test sets it on the variable, but sets the two ends on the array object behind it.
  std::uint32_t packedLow = 0, end1 = 0, end2 = 0;
  FakeType* type = nullptr;  // owned
  // Counter of the living variables, owned by the test. It must outlive the variable, whose
  // destructor writes to it.
  int* live = nullptr;

  explicit FakeVariable(int* counter) : live(counter) { ++*live; }
  // Gives back the references to the array object and the type. The array object is a FakeVariable
  // that counts itself too, so a test's counter reaches 0 only when both are gone.
  ~FakeVariable() override {
    --*live;
    if (array) array->Release();
    if (type) type->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // ITolvArrayAccess is granted only while an array object is set. A scalar refuses it, and so
    // does the array object itself, whose own array pointer is null.
    if (iid == IID_ITolvSymbolVariable || iid == IID_IUnknown) {
      *out = static_cast<ITolvSymbolVariable*>(this);
    } else if (iid == IID_ITolvArrayAccess && array) {
      *out = static_cast<ITolvArrayAccess*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ComObject<ITolvSymbolVariable>::AddRef(); }
  std::uint32_t Release() override { return ComObject<ITolvSymbolVariable>::Release(); }
  HRESULT GetElement(std::uint32_t, std::uint32_t, IUnknown**) override { return E_NOTIMPL; }
  // Without a type the call fails and leaves the output untouched. Otherwise the caller gets a
  // counted reference of its own.
  HRESULT GetTypeDefinition(IUnknown** definition) override {
    if (!type) return E_FAIL;
    type->AddRef();
    *definition = static_cast<ITolvTypeDefinition*>(type);
    return S_OK;
  }
  // Hands out the array object with a reference for the caller, beside the one this variable keeps
  // until its destructor.
  HRESULT GetArrayObject(IUnknown** out) override {
    if (!array) return E_FAIL;
    array->AddRef();
    *out = static_cast<ITolvSymbolVariable*>(array);
    return S_OK;
  }
  HRESULT ReadValue(std::int32_t, std::int32_t, std::int32_t, VARIANT*) override {
    return E_NOTIMPL;
  }
  // 0 is S_OK and 1 is S_FALSE. Both pass SUCCEEDED, so a caller has to compare with S_OK to tell
  // an array from a scalar.
  HRESULT QueryIsArray() override { return array ? 0 : 1; }
  HRESULT WriteValue(std::int32_t, std::int32_t, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetFirstRangeEnd(std::uint32_t* end) override {
    *end = end1;
    return S_OK;
  }
  HRESULT GetSecondRangeEnd(std::uint32_t* end) override {
    *end = end2;
    return S_OK;
  }
  HRESULT GetLowerBounds(std::uint32_t* packed) override {
    *packed = packedLow;
    return S_OK;
  }
  HRESULT SetElementBit(std::uint32_t, std::int32_t, std::int32_t) override { return E_NOTIMPL; }
};

TEST(SymbolSizes, AScalarCountsOneElement) {
  int live = 0;
  {
    auto* v = new FakeVariable(&live);
    SymbolHolder holder(v);
    // The holder has its own reference, so the test drops the first one here. From now on v is
    // valid only because a holder keeps it.
    v->Release();
    std::uint32_t e1, e2, l1, l2;
    // False means "not an array", yet the outputs must be filled: they are uninitialised before
    // the call, and the checks below expect ends of 1 and lower bounds of 0.
    EXPECT_FALSE(logic_compiler::vesk::QuerySymbolDimensions(holder, e1, e2, l1, l2));
    EXPECT_EQ(e1, 1u);
    EXPECT_EQ(e2, 1u);
    EXPECT_EQ(l1 + l2, 0u);
    SymbolHolder again(v);
    EXPECT_EQ(logic_compiler::vesk::GetSymbolElementCount(again), 1);
  }
  // Read after the inner scope has closed, because the holders give their references back in their
  // destructors.
  EXPECT_EQ(live, 0) << "every reference given back";
}

TEST(SymbolSizes, AnArrayCountsFromItsLowerBoundsToItsEnds) {
  int live = 0;
  {
    auto* v = new FakeVariable(&live);
    // Lower bounds 1 and 3, packed into the low and the high half.
    v->packedLow = 1 | (3u << 16);
    v->array = new FakeVariable(&live);
    v->array->end1 = 5;
    v->array->end2 = 4;
    SymbolHolder holder(v);
    EXPECT_EQ(logic_compiler::vesk::GetSymbolElementCount(holder), 13);  // (5 - 1) x 4 - 3
    EXPECT_EQ(holder.Get(), static_cast<ITolvSymbolVariable*>(v->array))
        << "the holder now holds the array object";
    // A second holder is needed because the first now holds the array object instead of v. The
    // range covers 5 x 4 = 20 elements and starts at 1 x 4 + 3 = 7; the difference is the 13
    // counted above.
    SymbolHolder range(v);
    int total = 0, start = 0;
    EXPECT_TRUE(logic_compiler::vesk::GetSymbolLinearRange(range, total, start));
    EXPECT_EQ(total, 20);
    EXPECT_EQ(start, 7);
    std::uint32_t l1, l2;
    EXPECT_TRUE(logic_compiler::vesk::GetArrayLowerBounds(v, l1, l2));
    EXPECT_EQ(l1, 1u);
    EXPECT_EQ(l2, 3u);
    // The array object offers no ITolvArrayAccess, and a null pointer is answered with false as
    // well.
    EXPECT_FALSE(logic_compiler::vesk::GetArrayLowerBounds(v->array, l1, l2));
    EXPECT_FALSE(logic_compiler::vesk::GetArrayLowerBounds(nullptr, l1, l2));
    // Kept until here, unlike in the scalar test: the holder has exchanged v for its array object,
    // so the test's own reference is what keeps v alive for the later calls.
    v->Release();
  }
  EXPECT_EQ(live, 0);
}

TEST(SymbolSizes, BitSizeOfEachTypeKind) {
  const GUID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  // A bit is 1 whatever size is reported, and a real takes 32 or 64 from isDouble with its size
  // ignored. A string's length is rounded up to an even number of characters of 8 bits: 5 becomes
  // 6, so 5 and 6 both give 48. An unknown kind gives 0 even with a size of 16.
  const struct {
    GUID kind;
    std::int32_t size, isDouble;
    int bits;
  } cases[] = {
      {kTolvKindBit, 99, 0, 1},          {kTolvKindInteger, 16, 0, 16},
      {kTolvKindSizedInteger, 64, 0, 64}, {kTolvKindReal, 0, 0, 32},
      {kTolvKindReal, 0, 1, 64},          {kTolvKindString, 5, 0, 48},
      {kTolvKindString, 6, 0, 48},        {other, 16, 0, 0},
  };
  int live = 0;
  for (const auto& c : cases) {
    auto* v = new FakeVariable(&live);
    // The variable takes over the new type's first reference and releases it in its destructor, so
    // the test releases v alone.
    v->type = new FakeType(c.kind, c.size, c.isDouble);
    EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(static_cast<ITolvSymbolVariable*>(v)),
              c.bits);
    v->Release();
  }
  // GetTypeDefinition fails here, and the size is 0, the same answer as for a null symbol.
  auto* untyped = new FakeVariable(&live);
  EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(static_cast<ITolvSymbolVariable*>(untyped)),
            0);
  untyped->Release();
  EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(nullptr), 0);
  EXPECT_EQ(live, 0);
}

TEST(SymbolSizes, BitByteAndMaskConversions) {
  std::uint32_t byte = 0;
  std::uint8_t mask = 0;
  // 19 = 2 x 8 + 3, hence byte 2 and mask 1 << 3 = 0x08.
  logic_compiler::vesk::SplitBitOffset(19, byte, mask);
  EXPECT_EQ(byte, 2u);
  EXPECT_EQ(mask, 0x08);
  logic_compiler::vesk::SplitBitOffset(7, byte, mask);
  EXPECT_EQ(byte, 0u);
  EXPECT_EQ(mask, 0x80);
  // Only the low eight bits count, so 0x101 reads as 1 and gives 0. More than one bit in them
  // gives -1. An empty mask gives 0 just as mask 1 does, so an answer of 0 does not prove that a
  // bit is set.
  const struct {
    std::uint32_t mask;
    int index;
  } masks[] = {{0, 0},  {1, 0},  {2, 1},   {4, 2},    {8, 3},     {16, 4},
               {32, 5}, {64, 6}, {128, 7}, {3, -1}, {0x81, -1}, {0x101, 0}};
  for (const auto& m : masks) EXPECT_EQ(logic_compiler::vesk::MaskToBitIndex(m.mask), m.index);
  // From 8 on the mask is 0 and not a bit beyond the byte.
  for (std::uint32_t n = 0; n < 10; ++n)
    EXPECT_EQ(logic_compiler::vesk::BitIndexToMask(n), n < 8 ? 1u << n : 0u);
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(9), 2);
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(8), 1);
  // Rounds up for negative counts too: -9 / 8 is -1.125 and gives -1, where adding 7 and dividing
  // with C++ truncation would give 0.
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(-9), -1);
  // The way back from the split of 19 above.
  EXPECT_EQ(logic_compiler::vesk::BitNumberFromByteAndMask(2, 0x08), 19);
}

}  // namespace
