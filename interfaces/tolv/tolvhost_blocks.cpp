// Host interfaces of the newer family (platform stand-in): the project's
// blocks as the document hands them out (a block object by name and
// handle, with its parameter list) and the instance proxy of a type name.
#include <iterator>

#include "tolv/tolvhost.h"

namespace tolv {

namespace {

std::string Text(BSTR s) { return com::Utf8FromBstr(s); }

// One block of the document: its definition and parameter list in one
// object, holding a copy of the block's parameter type names.
class BlockObject final : public Counted, public ITolvBlockDefinition, public ITolvBlockParameters {
 public:
  BlockObject(std::string name, std::map<std::pair<std::uint8_t, std::int16_t>, std::string> types)
      : name_(std::move(name)), types_(std::move(types)) {}
  std::uint32_t AddRef() override { return AddRefImpl(); }
  std::uint32_t Release() override { return ReleaseImpl(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITolvBlockDefinition)
      return detail::Answer(this, static_cast<ITolvBlockDefinition*>(this), out);
    if (iid == IID_ITolvBlockParameters)
      return detail::Answer(this, static_cast<ITolvBlockParameters*>(this), out);
    return detail::NoInterface(out);
  }
  HRESULT GetParameterList(BSTR blockName, IUnknown** parameters) override {
    if (!parameters) return E_POINTER;
    *parameters = nullptr;
    if (Text(blockName) != name_) return E_FAIL;
    AddRefImpl();
    *parameters = static_cast<ITolvBlockParameters*>(this);
    return S_OK;
  }
  HRESULT GetParameterTypeName(std::uint8_t kind, std::int16_t index, BSTR* typeName) override {
    if (!typeName) return E_POINTER;
    auto it = types_.find({kind, index});
    *typeName = com::BstrFromUtf8(it == types_.end() ? std::string() : it->second);
    return it == types_.end() ? S_FALSE : S_OK;
  }

 private:
  std::string name_;
  std::map<std::pair<std::uint8_t, std::int16_t>, std::string> types_;
};

}  // namespace

HRESULT Document::GetInstanceProxyOfType(BSTR typeName, ITolvFBInstanceProxy** proxy) {
  if (!proxy) return E_POINTER;
  *proxy = nullptr;
  ++typeProxyRequests;
  ITolvDeclaration* declaration = nullptr;
  if (FAILED(GetDeclaration(typeName, &declaration)) || !declaration) return E_FAIL;
  const HRESULT hr = declaration->GetInstanceProxy(proxy);
  declaration->Release();
  return hr;
}

HRESULT Document::GetBlockHandle(BSTR blockName, std::int32_t* handle) {
  if (!handle) return E_POINTER;
  auto it = blockParameterTypes.find(Text(blockName));
  *handle = it == blockParameterTypes.end()
                ? 0
                : static_cast<std::int32_t>(std::distance(blockParameterTypes.begin(), it)) + 1;
  return *handle ? S_OK : E_FAIL;
}

HRESULT Document::GetBlockObject(std::int32_t handle, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ++blockRequests;
  if (handle < 1 || handle > static_cast<std::int32_t>(blockParameterTypes.size())) return E_FAIL;
  auto it = std::next(blockParameterTypes.begin(), handle - 1);
  // A counted object handed out with its first reference (tolvhost.h).
  *object = static_cast<ITolvBlockDefinition*>(new BlockObject(it->first, it->second));
  return S_OK;
}

}  // namespace tolv
