// Tests of the COM layer stand-in: GUID text, BSTR conversions, VARIANT
// copies and object creation with reference counts.
#include <gtest/gtest.h>

#include "com/oleauto.h"
#include "com/tolvhostservices.h"

namespace {

TEST(Com, GuidTextRoundTrips) {
  EXPECT_EQ(GuidToString(CLSID_TolvHostServices), "{5254CEC9-6D11-42B8-A2B5-A34280F4819F}");
  GUID g{};
  ASSERT_TRUE(GuidFromString("{5254cec8-6d11-42b8-a2b5-a34280f4819f}", g));
  EXPECT_EQ(g, IID_ITolvHostServices);
  EXPECT_FALSE(GuidFromString("{5254CEC8-6D11-42B8-A2B5-A34280F4819}", g));
  EXPECT_FALSE(GuidFromString("5254CEC8x6D11-42B8-A2B5-A34280F4819F", g));
}

TEST(Com, BstrCarriesUtf16) {
  BSTR s = com::BstrFromUtf8("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, an emoji (surrogate pair)
  EXPECT_EQ(SysStringLen(s), 4u);
  EXPECT_EQ(com::Utf8FromBstr(s), "a\xC3\xA9\xF0\x9F\x98\x80");
  SysFreeString(s);
  BSTR bad = com::BstrFromUtf8("\xFF");
  EXPECT_EQ(bad[0], 0xFFFD);
  SysFreeString(bad);
}

TEST(Com, VariantCopyDuplicatesStrings) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = com::BstrFromUtf8("x");
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  VariantClear(&a);
  EXPECT_EQ(com::Utf8FromBstr(b.bstrVal), "x");
  VariantClear(&b);
  EXPECT_EQ(b.vt, VT_EMPTY);
}

TEST(Com, HostServicesAreCreatedAndReleased) {
  com::RegisterDefaultTolvHostServices();
  int before = com::LiveTolvHostServices();
  void* out = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TolvHostServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ITolvHostServices, &out),
            S_OK);
  ComPtr<ITolvHostServices> p;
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
