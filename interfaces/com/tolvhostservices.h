// COM layer (platform stand-in): the host-services object that
// logic_compiler creates when it is loaded. Its sub-interfaces (output
// window, error list, symbol lookup, ...) are added by the code that uses
// them; the object answers IUnknown and ITolvHostServices.
#pragma once

#include "com/com.h"

// {5254CEC9-6D11-42B8-A2B5-A34280F4819F}
inline constexpr CLSID CLSID_TolvHostServices = {
    0x5254CEC9, 0x6D11, 0x42B8, {0xA2, 0xB5, 0xA3, 0x42, 0x80, 0xF4, 0x81, 0x9F}};
// {5254CEC8-6D11-42B8-A2B5-A34280F4819F}
inline constexpr IID IID_ITolvHostServices = {
    0x5254CEC8, 0x6D11, 0x42B8, {0xA2, 0xB5, 0xA3, 0x42, 0x80, 0xF4, 0x81, 0x9F}};

class ITolvHostServices : public IUnknown {};

namespace com {
// Registers the stand-in's TolvHostServices class (a plain object with no
// services yet) unless a class is registered already. Idempotent.
void RegisterDefaultTolvHostServices();
// Number of live TolvHostServices objects of the default class (for tests).
int LiveTolvHostServices();
}  // namespace com
