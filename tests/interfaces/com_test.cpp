// Tests of the COM layer stand-in: GUID text, BSTR conversions, VARIANT
// copies, vectors and object creation with reference counts.
#include <gtest/gtest.h>

#include <string>

#include "com/oleauto.h"
#include "com/tolvhostservices.h"

namespace {

// The text is written with braces and upper-case digits, but parsing also takes lower case. The
// two ids differ in one digit of the first group (CEC9 and CEC8), so the comparison would notice a
// mix-up.
TEST(Com, GuidTextRoundTrips) {
  EXPECT_EQ(GuidToString(CLSID_TolvHostServices), "{5254CEC9-6D11-42B8-A2B5-A34280F4819F}");
  GUID g{};
  ASSERT_TRUE(GuidFromString("{5254cec8-6d11-42b8-a2b5-a34280f4819f}", g));
  EXPECT_EQ(g, IID_ITolvHostServices);
  // One digit short in the last group.
  EXPECT_FALSE(GuidFromString("{5254CEC8-6D11-42B8-A2B5-A34280F4819}", g));
  // No braces, and an x where the first dash belongs.
  EXPECT_FALSE(GuidFromString("5254CEC8x6D11-42B8-A2B5-A34280F4819F", g));
}

TEST(Com, BstrCarriesUtf16) {
  BSTR s = com::BstrFromUtf8("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, an emoji (surrogate pair)
  // Seven UTF-8 bytes become 1 + 1 + 2 = 4 UTF-16 units; the length counts units, not characters.
  EXPECT_EQ(SysStringLen(s), 4u);
  EXPECT_EQ(com::Utf8FromBstr(s), "a\xC3\xA9\xF0\x9F\x98\x80");
  SysFreeString(s);
  // The byte FF cannot occur in UTF-8, so it becomes the replacement character U+FFFD instead of
  // failing the conversion.
  BSTR bad = com::BstrFromUtf8("\xFF");
  EXPECT_EQ(bad[0], 0xFFFD);
  SysFreeString(bad);
  // Plain ASCII is widened straight into the string: every character, the
  // terminator after them, an empty text an empty string (not null).
  const std::string texts[] = {"", "B001.Speed[2]", std::string(300, 'x')};
  for (const std::string& text : texts) {
    BSTR ascii = com::BstrFromUtf8(text);
    ASSERT_NE(ascii, nullptr);
    EXPECT_EQ(SysStringLen(ascii), text.size());
    EXPECT_EQ(ascii[text.size()], 0);
    EXPECT_EQ(com::Utf8FromBstr(ascii), text);
    SysFreeString(ascii);
  }
}

TEST(Com, VariantCopyDuplicatesStrings) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = com::BstrFromUtf8("x");
  // The copy clears its destination first, so b must be initialised before this.
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  // Freeing the source first shows that b owns its own string.
  VariantClear(&a);
  EXPECT_EQ(com::Utf8FromBstr(b.bstrVal), "x");
  VariantClear(&b);
  EXPECT_EQ(b.vt, VT_EMPTY);
}

// An object that counts its references.
class Counter : public ComObject<IUnknown> {
 public:
  explicit Counter(int* live) : live_(live) { ++*live_; }
  ~Counter() override { --*live_; }
  // Answers every interface id with the same object; the reference added here is the caller's to
  // release.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }

 private:
  // The test's own counter, which must outlive the object because the destructor writes to it.
  int* live_;
};

TEST(Com, VectorsOfReferencesAreCountedCopiedAndFreed) {
  int live = 0;
  auto* a = new Counter(&live);
  auto* b = new Counter(&live);
  VARIANT v, copy;
  VariantInit(&v);
  VariantInit(&copy);
  v.vt = VT_ARRAY | VT_UNKNOWN;
  v.parray = SafeArrayCreateVector(VT_UNKNOWN, 1, 2);
  ASSERT_NE(v.parray, nullptr);
  std::int32_t index = 1;
  // An interface pointer is passed as it is, while a number is passed by its address (see n
  // below).
  EXPECT_EQ(SafeArrayPutElement(v.parray, &index, a), S_OK);
  EXPECT_EQ(SafeArrayPutElement(v.parray, &index, b), S_OK) << "replaces and releases a";
  index = 2;
  EXPECT_EQ(SafeArrayPutElement(v.parray, &index, a), S_OK);
  for (std::int32_t outside : {0, 3}) {
    EXPECT_EQ(SafeArrayPutElement(v.parray, &outside, a), DISP_E_BADINDEX);
    IUnknown* none = nullptr;
    EXPECT_EQ(SafeArrayGetElement(v.parray, &outside, &none), DISP_E_BADINDEX);
  }
  std::int32_t low = 0, high = 0;
  EXPECT_EQ(SafeArrayGetLBound(v.parray, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(v.parray, 1, &high), S_OK);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 2);
  // Dimensions are numbered from 1, and a vector has just one.
  EXPECT_EQ(SafeArrayGetUBound(v.parray, 2, &high), DISP_E_BADINDEX);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.parray, v.parray);
  // The array's references go first, then the test's own; a and b now live on through one
  // reference each, held by the copy.
  VariantClear(&v);
  a->Release();
  b->Release();
  EXPECT_EQ(live, 2) << "the copy still holds both";
  IUnknown* got = nullptr;
  index = 1;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, &got), S_OK);
  EXPECT_EQ(got, b);
  // Reading an element added a reference, which would keep b alive past the clearing of the copy.
  got->Release();
  VariantClear(&copy);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr) << "strings are not kept in vectors";
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_UI2, 0, 3);
  std::uint16_t n = 0xBEEF, back = 0;
  // Lower bound 0 with three elements makes 2 the last valid index.
  index = 2;
  EXPECT_EQ(SafeArrayPutElement(numbers, &index, &n), S_OK);
  EXPECT_EQ(SafeArrayGetElement(numbers, &index, &back), S_OK);
  EXPECT_EQ(back, 0xBEEF);
  SafeArrayDestroy(numbers);
}

TEST(Com, HostServicesAreCreatedAndReleased) {
  com::RegisterDefaultTolvHostServices();
  // Compared with later counts, so the test does not depend on starting from zero.
  int before = com::LiveTolvHostServices();
  void* out = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TolvHostServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ITolvHostServices, &out),
            S_OK);
  ComPtr<ITolvHostServices> p;
  // Attach takes over the reference from the creation without adding one, so Reset drops the last.
  p.Attach(static_cast<ITolvHostServices*>(out));
  EXPECT_EQ(com::LiveTolvHostServices(), before + 1);
  void* other = nullptr;
  EXPECT_EQ(p->QueryInterface(GUID{1, 2, 3, {}}, &other), E_NOINTERFACE);
  p.Reset();
  EXPECT_EQ(com::LiveTolvHostServices(), before);
  EXPECT_EQ(CoCreateInstance(GUID{9, 9, 9, {}}, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
