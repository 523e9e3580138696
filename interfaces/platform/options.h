// options.h - platform stand-in: the one rule the hosts' command lines
// (logicc, pvrc, motionc, each read with getopt_long) share for option
// values: an empty value names nothing and is refused on every option,
// never taken as the option not given.
// Layer: platform stand-in (the originals took their settings from the
// host application's dialogs).
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

namespace platform {

// The usage mistake of an option given an empty value ("option '--defaults'
// needs a value (an empty one names nothing)"), `name` as the user knows it.
std::string EmptyValueText(std::string_view name);

// After getopt_long returned `code` with `value` (optarg) for the long
// option `longIndex` of `table` (-1 when it was given short): the text of
// EmptyValueText when the value is empty, naming the option "--NAME" when
// it was given long and "-C" when short; empty text otherwise.
std::string EmptyValueProblem(const option* table, int longIndex, int code, const char* value);

}  // namespace platform
