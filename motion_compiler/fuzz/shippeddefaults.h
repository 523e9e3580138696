// shippeddefaults.h - the controller defaults shipped with the examples,
// read once for the motion fuzz targets. Layer: fuzz target (motion_compiler).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "axlion/axlionjson.h"
#include "axlion/ccontroldefaults.h"

inline std::shared_ptr<axlion::CControlDefaults> ShippedDefaults() {
  const std::string path = PLC_SOURCE_DIR "/examples/motion_compiler/defaults.json";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto read = axlion::json::ParseDefaults(text);
  if (!read) {
    std::fprintf(stderr, "%s\n", read.Refused().Message(path).c_str());
    std::abort();
  }
  return read.Value();
}
