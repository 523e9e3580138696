// Host interfaces of the newer family (platform stand-in): the in-memory
// objects of tolv/tolvhost.h.
#include "tolv/tolvhost.h"

#include <cstring>

namespace tolv {

namespace detail {
// This counts references, not objects: the Counted constructor adds one for the creator's
// reference, AddRefImpl one more and ReleaseImpl takes one away. An object that is created and
// then handed out once stands for 2 here until a holder lets go.
std::atomic<int> g_liveReferences{0};
}  // namespace detail

int LiveReferences() { return detail::g_liveReferences.load(); }

// The result is kept in a local because refs_ is gone once the object deletes itself; neither this
// method nor its caller may touch the object after a return of 0. The delete goes through the
// virtual destructor, so a derived class can release what it holds there, and those releases lower
// the shared count in turn.
std::uint32_t Counted::ReleaseImpl() {
  --detail::g_liveReferences;
  std::uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}

namespace {

// The maps and logs of these objects hold UTF-8 std::string, so an incoming wide name passes
// through here before it is looked up or stored.
std::string Text(BSTR s) { return com::Utf8FromBstr(s); }

using detail::Answer;
using detail::Hand;
using detail::Hold;
using detail::NoInterface;

}  // namespace

// ---- TargetSettings -------------------------------------------------------------

HRESULT TargetSettings::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvTargetSettings)
    return Answer(this, static_cast<ITolvTargetSettings*>(this), out);
  return NoInterface(out);
}

// A negative setting plays the part of an unreadable one: the call fails and *out keeps its old
// value. With the defaults, the by-value member check level gives S_OK and 2; set to -1 it gives
// E_FAIL.
HRESULT TargetSettings::Get(std::int32_t v, std::int32_t* out) {
  if (!out) return E_POINTER;
  if (v < 0) return E_FAIL;
  *out = v;
  return S_OK;
}

// ---- HostServices ---------------------------------------------------------------

HostServices::HostServices() { strings[18007] = "Logic Compiler"; }

HostServices::~HostServices() {
  if (settings_) settings_->ReleaseImpl();
  ReleaseSymbols();
}

// The class has several interface bases, each with its own address inside the object, so each
// answer must cast to the exact interface before the pointer becomes a void*. IUnknown is answered
// through ITolvHostServices each time, because COM callers compare IUnknown pointers to tell
// whether two interfaces belong to one object.
HRESULT HostServices::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvHostServices)
    return Answer(this, static_cast<ITolvHostServices*>(this), out);
  if (iid == IID_ITolvOutputWindow) return Answer(this, static_cast<ITolvOutputWindow*>(this), out);
  if (iid == IID_ITolvErrorList) return Answer(this, static_cast<ITolvErrorList*>(this), out);
  if (iid == IID_ITolvErrorLevels) return Answer(this, static_cast<ITolvErrorLevels*>(this), out);
  if (iid == IID_ITolvSymbolLookup) return Answer(this, static_cast<ITolvSymbolLookup*>(this), out);
  if (iid == IID_ITolvResourceStrings)
    return Answer(this, static_cast<ITolvResourceStrings*>(this), out);
  if (iid == IID_ITolvExtensionLookup)
    return Answer(this, static_cast<ITolvExtensionLookup*>(this), out);
  // With offerDiagnosticSink off, the request falls through to E_NOINTERFACE, which lets a test
  // play a host without the sink.
  if (iid == IID_ITolvDiagnosticSink && offerDiagnosticSink)
    return Answer(this, static_cast<ITolvDiagnosticSink*>(this), out);
  if (iid == IID_ITolvTypeLookup) return Answer(this, static_cast<ITolvTypeLookup*>(this), out);
  return NoInterface(out);
}

HRESULT HostServices::OpenPane(BSTR name, std::int32_t* paneId) {
  if (!paneId) return E_POINTER;
  // The id is the size after the push, so the first pane gets 1 and 0 is never a valid id.
  panes.push_back({Text(name), true, {}});
  *paneId = static_cast<std::int32_t>(panes.size());
  return S_OK;
}

// The range test must come before the index: id 0 would otherwise read panes[-1]. A second close
// of the same pane fails as well, since the pane is no longer open.
HRESULT HostServices::ClosePane(std::int32_t paneId) {
  if (paneId < 1 || paneId > static_cast<std::int32_t>(panes.size()) || !panes[paneId - 1].open)
    return E_INVALIDARG;
  // The pane is only marked closed, not erased. Erasing it would shift the ids of later panes, and
  // its lines would be lost to AllLines.
  panes[paneId - 1].open = false;
  return S_OK;
}

HRESULT HostServices::WriteLine(std::int32_t paneId, BSTR text) {
  if (paneId < 1 || paneId > static_cast<std::int32_t>(panes.size()) || !panes[paneId - 1].open)
    return E_INVALIDARG;
  panes[paneId - 1].lines.push_back(Text(text));
  return S_OK;
}

HRESULT HostServices::AddEntry(std::int32_t paneId, BSTR message, const char* helpFile,
                               std::int32_t code, const char* helpFile2, std::int32_t code2,
                               BSTR context) {
  // The pane id is stored as given, without a check against panes. The empty string is the entry's
  // where text, left for the observer to fill, and warning keeps its default of false.
  errors.push_back({paneId, Text(message), helpFile ? helpFile : "", code,
                    helpFile2 ? helpFile2 : "", code2, Text(context), std::string()});
  // The observer gets a reference into the errors vector, so it can change the stored entry. The
  // reference holds only until another entry is added, as the vector may then move its elements.
  if (onError) onError(errors.back());
  return S_OK;
}

HRESULT HostServices::AddLeveledEntry(std::int32_t level, std::int32_t paneId, BSTR message,
                                      const char* helpFile, std::int32_t code,
                                      const char* helpFile2, std::int32_t code2, BSTR context) {
  // Level 1 alone sets the warning flag; entries of other levels are stored like those of
  // AddEntry, and the level itself is not kept.
  errors.push_back({paneId, Text(message), helpFile ? helpFile : "", code,
                    helpFile2 ? helpFile2 : "", code2, Text(context), std::string(), level == 1});
  if (onError) onError(errors.back());
  return S_OK;
}

// An unknown name gives S_FALSE, which counts as success in COM, so a caller has to test the
// pointer or compare with S_OK. A symbol that is found already carries the caller's reference from
// FindSymbol.
HRESULT HostServices::LookupSymbol(std::int32_t, BSTR name, IUnknown** symbol) {
  if (!symbol) return E_POINTER;
  // A host that holds no symbols knows none of them: the name need not be
  // read.
  if (symbols.empty()) {
    *symbol = nullptr;
    return S_FALSE;
  }
  *symbol = FindSymbol(com::Utf8FromBstr(name));
  return *symbol ? S_OK : S_FALSE;
}

HRESULT HostServices::GetString(std::int32_t id, BSTR* text) {
  if (!text) return E_POINTER;
  // The lookup uses find because operator[] would add an empty string for an unknown id and turn
  // the failure into an answer.
  auto it = strings.find(id);
  *text = it == strings.end() ? nullptr : com::BstrFromUtf8(it->second);
  return *text ? S_OK : E_FAIL;
}

// One class id is served, and only while a provider is set. The output is cleared before that
// test, so a failed call leaves null and not an old pointer.
HRESULT HostServices::GetExtension(REFCLSID clsid, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TolvTargetSettingsProvider || !settings_) return E_FAIL;
  *object = static_cast<ITolvTargetSettings*>(settings_);
  settings_->AddRefImpl();
  return S_OK;
}

HRESULT HostServices::Notify(std::int32_t value, const char* text) {
  diagnostics.emplace_back(value, text ? text : "");
  return S_OK;
}

HRESULT HostServices::GetTypeName(BSTR guidText, BSTR* name) {
  if (!name) return E_POINTER;
  auto it = typeNames.find(Text(guidText));
  *name = it == typeNames.end() ? nullptr : com::BstrFromUtf8(it->second);
  return *name ? S_OK : E_FAIL;
}

// Hold adds the new reference before it drops the old one, so setting the same object again cannot
// delete it in between.
void HostServices::SetTargetSettings(TargetSettings* settings) { Hold(settings_, settings); }

// Lines are grouped by pane, not by time of writing: "a" to pane 1, "b" to pane 2 and "c" to pane
// 1 come back as a, c, b. Closed panes are included.
std::vector<std::string> HostServices::AllLines() const {
  std::vector<std::string> all;
  for (const auto& p : panes) all.insert(all.end(), p.lines.begin(), p.lines.end());
  return all;
}

// ---- instance proxy, collection, declaration -----------------------------------

HRESULT FBInstanceProxy::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvFBInstanceProxy)
    return Answer(this, static_cast<ITolvFBInstanceProxy*>(this), out);
  return NoInterface(out);
}

HRESULT FBInstanceProxy::HasFirstInstanceSegment(bool* answer) {
  if (!answer) return E_POINTER;
  *answer = first;
  return S_OK;
}

HRESULT FBInstanceProxy::HasSecondInstanceSegment(bool* answer) {
  if (!answer) return E_POINTER;
  *answer = second;
  return S_OK;
}

HRESULT ElementCollection::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IElementCollectionDefinition)
    return Answer(this, static_cast<IElementCollectionDefinition*>(this), out);
  return NoInterface(out);
}

HRESULT ElementCollection::GetMemberCount(std::int32_t* count) {
  if (!count) return E_POINTER;
  *count = members;
  return S_OK;
}

// Only the declaration's own references are dropped; a proxy or collection that a caller got from
// the getters lives on until that caller releases it.
Declaration::~Declaration() {
  if (proxy_) proxy_->ReleaseImpl();
  if (collection_) collection_->ReleaseImpl();
}

HRESULT Declaration::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvDeclaration)
    return Answer(this, static_cast<ITolvDeclaration*>(this), out);
  return NoInterface(out);
}

HRESULT Declaration::GetTypeNameAt(std::uint8_t kind, std::uint16_t id, BSTR* typeName) {
  if (!typeName) return E_POINTER;
  // Members are keyed by the pair of kind and id, so the same id under two kinds names two
  // members.
  auto it = memberTypes.find({kind, id});
  *typeName = it == memberTypes.end() ? nullptr : com::BstrFromUtf8(it->second);
  return *typeName ? S_OK : E_FAIL;
}

HRESULT Declaration::GetEnumNameAt(std::uint8_t kind, std::uint16_t id, BSTR* enumName) {
  if (!enumName) return E_POINTER;
  auto it = memberEnumNames.find({kind, id});
  *enumName = it == memberEnumNames.end() ? nullptr : com::BstrFromUtf8(it->second);
  return *enumName ? S_OK : E_FAIL;
}

HRESULT Declaration::QueryFunctionBlock(std::int32_t* answer) {
  if (!answer) return E_POINTER;
  *answer = functionBlockAnswer;
  return S_OK;
}

// Without a proxy, Hand sets the output to null and returns E_FAIL; otherwise the caller owns one
// new reference.
HRESULT Declaration::GetInstanceProxy(ITolvFBInstanceProxy** proxy) {
  return Hand<ITolvFBInstanceProxy>(proxy_, proxy);
}

HRESULT Declaration::GetCollectionDefinition(IElementCollectionDefinition** definition) {
  return Hand<IElementCollectionDefinition>(collection_, definition);
}

void Declaration::SetInstanceProxy(FBInstanceProxy* proxy) { Hold(proxy_, proxy); }
void Declaration::SetCollection(ElementCollection* collection) { Hold(collection_, collection); }

// ---- Document ---------------------------------------------------------------------

Document::~Document() {
  // No null test is needed, because AddDeclaration leaves no empty slot in the map.
  for (auto& [name, d] : declarations_) d->ReleaseImpl();
}

HRESULT Document::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvDocument)
    return Answer(this, static_cast<ITolvDocument*>(this), out);
  if (iid == IID_ITolvSymbolics && offerSymbolics)
    return Answer(this, static_cast<ITolvSymbolics*>(this), out);
  if (iid == IID_ITolvCSDProvider) return Answer(this, static_cast<ITolvCSDProvider*>(this), out);
  return NoInterface(out);
}

void Document::AddDeclaration(const std::string& typeName, Declaration* declaration) {
  // operator[] creates a null slot for a new name, which Hold can fill like an existing one.
  // Passing null releases the old declaration, and the slot is then erased; slot is dangling after
  // that and must not be used.
  Declaration*& slot = declarations_[typeName];
  Hold(slot, declaration);
  if (!slot) declarations_.erase(typeName);
}

HRESULT Document::GetTargetIdentifier(BSTR blockName, BSTR* identifier) {
  if (!identifier) return E_POINTER;
  auto it = targetIdentifiers.find(Text(blockName));
  *identifier = it == targetIdentifiers.end() ? nullptr : com::BstrFromUtf8(it->second);
  return *identifier ? S_OK : E_FAIL;
}

HRESULT Document::GetDeclaration(BSTR typeName, ITolvDeclaration** declaration) {
  auto it = declarations_.find(Text(typeName));
  return Hand<ITolvDeclaration>(it == declarations_.end() ? nullptr : it->second, declaration);
}

HRESULT Document::QueryType(BSTR typeName, std::int32_t value) {
  typeQueries.emplace_back(Text(typeName), value);
  return S_OK;
}

HRESULT Document::GetStructureSizes(BSTR typeName, std::uint32_t* bits, std::uint32_t* bytes) {
  if (!bits || !bytes) return E_POINTER;
  // An unknown type writes 0 to both outputs as well as failing, so the caller never reads
  // uninitialised sizes.
  auto it = structureSizes.find(Text(typeName));
  *bits = it == structureSizes.end() ? 0 : it->second.a;
  *bytes = it == structureSizes.end() ? 0 : it->second.b;
  return it == structureSizes.end() ? E_FAIL : S_OK;
}

HRESULT Document::GetInstanceSizes(BSTR typeName, std::uint32_t* first, std::uint32_t* second) {
  if (!first || !second) return E_POINTER;
  auto it = instanceSizes.find(Text(typeName));
  *first = it == instanceSizes.end() ? 0 : it->second.a;
  *second = it == instanceSizes.end() ? 0 : it->second.b;
  return it == instanceSizes.end() ? E_FAIL : S_OK;
}

HRESULT Document::GetParameterLocation(BSTR blockName, BSTR parameterName, std::uint8_t* segment,
                                       std::uint32_t* offset, std::uint8_t* bitMask) {
  if (!segment || !offset || !bitMask) return E_POINTER;
  auto it = parameterLocations.find({Text(blockName), Text(parameterName)});
  // The default Location supplies zeros for an unknown pair of block and parameter, so the three
  // outputs are set before E_FAIL is returned.
  Location l = it == parameterLocations.end() ? Location{} : it->second;
  *segment = l.segment;
  *offset = l.offset;
  *bitMask = l.bitMask;
  return it == parameterLocations.end() ? E_FAIL : S_OK;
}

// The parameters are not looked at: the call notes the block name and answers with the preset
// validateResult.
HRESULT Document::ValidateBlockMembers(BSTR blockName, const EParmsProp*, std::int32_t* result) {
  if (!result) return E_POINTER;
  validatedBlocks.push_back(Text(blockName));
  *result = validateResult;
  return S_OK;
}

HRESULT Document::AreaHasHighestUsedEntry(std::uint32_t area, std::int32_t* answer) {
  if (!answer) return E_POINTER;
  // An area without an entry answers 1, so a test lists only the areas that should differ.
  auto it = areaAnswers.find(area);
  *answer = it == areaAnswers.end() ? 1 : it->second;
  return S_OK;
}

// ---- Target -------------------------------------------------------------------------

HRESULT Target::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvTarget)
    return Answer(this, static_cast<ITolvTarget*>(this), out);
  if (iid == IID_ITolvFeatureUsage) return Answer(this, static_cast<ITolvFeatureUsage*>(this), out);
  return NoInterface(out);
}

HRESULT Target::QuerySizeClass(std::int32_t* answer) {
  if (!answer) return E_POINTER;
  *answer = sizeClass;
  return S_OK;
}

HRESULT Target::BeginBlock(std::int32_t kind, std::int32_t blockIndex) {
  blocks.emplace_back(kind, blockIndex);
  return S_OK;
}

// Each use stores string views into texts_, so the texts must stay put while features exist. Only
// the last report is compared: contexts A, A, B, A store three strings, A, B and A again. Context
// and location are compared separately, so a text used as both is stored twice.
HRESULT Target::UseFeature(std::uint32_t feature, BSTR context, std::int32_t blockIndex,
                           BSTR location) {
  // A text as the last report's is taken from it rather than converted again.
  const auto text = [this](BSTR wide, std::u16string& last, std::string_view& lastText) {
    // A null text counts as length 0 and so equals an empty one.
    const std::uint32_t n = wide ? SysStringLen(wide) : 0;
    // Before the first report the remembered texts are empty too, so without reported_ an empty
    // first text would look already converted. The test on n keeps memcmp away from a null
    // pointer.
    if (!reported_ || n != last.size() || (n != 0 && std::memcmp(last.data(), wide, n * sizeof(char16_t)) != 0)) {
      lastText = texts_.emplace_back(Text(wide));
      last.assign(wide ? wide : u"", n);
    }
  };
  text(context, lastContext_, lastContextText_);
  text(location, lastLocation_, lastLocationText_);
  // This is set only after both texts are done; set between them, it would make an empty first
  // location skip its conversion.
  reported_ = true;
  features.push_back(FeatureUse{feature, lastContextText_, blockIndex, lastLocationText_});
  return S_OK;
}

std::vector<std::uint32_t> Target::FeatureNumbers() const {
  std::vector<std::uint32_t> n;
  for (const auto& f : features) n.push_back(f.feature);
  return n;
}

void RegisterHostServicesClass(HostServices* instance) {
  if (!instance) {
    com::RegisterClass(CLSID_TolvHostServices, nullptr);
    return;
  }
  // The registry keeps the factory (and with it one reference) until the
  // class is registered again or removed.
  instance->AddRef();
  // Attach takes over the reference just added without adding another. The lambda's copy of keep
  // holds its own, and the local one is released on return, so the creator's reference is
  // untouched and still the creator's to release.
  ComPtr<HostServices> keep;
  keep.Attach(instance);
  com::RegisterClass(CLSID_TolvHostServices, [keep](REFIID iid, void** out) -> HRESULT {
    return keep->QueryInterface(iid, out);
  });
}

}  // namespace tolv
