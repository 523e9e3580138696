// COM layer (platform stand-in): the default TolvHostServices object.
#include "com/tolvhostservices.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int> g_live{0};

class TolvHostServices final : public ComObject<ITolvHostServices> {
 public:
  TolvHostServices() { ++g_live; }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITolvHostServices) {
      *out = static_cast<ITolvHostServices*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 private:
  ~TolvHostServices() override { --g_live; }
};

}  // namespace

namespace com {

void RegisterDefaultTolvHostServices() {
  void* probe = nullptr;
  // Keep a class someone (a test, a host) registered before.
  if (CoCreateInstance(CLSID_TolvHostServices, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                       &probe) == S_OK) {
    static_cast<IUnknown*>(probe)->Release();
    return;
  }
  RegisterClass(CLSID_TolvHostServices, [](REFIID iid, void** out) -> HRESULT {
    // A counted object: its creation reference goes with the Release below.
    auto* obj = new (std::nothrow) TolvHostServices();
    if (!obj) return E_OUTOFMEMORY;
    HRESULT hr = obj->QueryInterface(iid, out);
    obj->Release();
    return hr;
  });
}

int LiveTolvHostServices() { return g_live.load(); }

}  // namespace com
