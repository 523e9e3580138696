// motionc: command-line host of motion_compiler (layer: host). Stands in
// for the editor of motion programs: checks a program text against a
// controller defaults file, prints it in normal form with its numbered
// errors, writes the compiled program object as JSON, and turns such a
// program object back into text.
//
//   motionc check|compile --defaults FILE [--comma 0|1|2] [-o PROGRAM.json] PROGRAM.txt
//   motionc totext --defaults FILE [-o PROGRAM.txt] PROGRAM.json
//
// Exit status: 0 done, 1 errors found in the program, 2 failure (usage, a
// file that cannot be read or written or is malformed, a missing input
// raised by the library, a run-time failure of the library).
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "CCompileToText.h"
#include "CCompiler.h"
#include "Declare.h"
#include "axlion/AxlionJson.h"
#include "platform/stagedfile.h"

namespace {

// A motion program of the controller holds at most a few thousand blocks;
// 8 MiB bounds the memory of its line collection many times over.
constexpr std::uintmax_t kMaxProgramTextBytes = 8u << 20;
// Defaults and program objects: the same bound, with room for the JSON
// spelling of every value and flag.
constexpr std::uintmax_t kMaxJsonBytes = 64u << 20;

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitFailure = 2;

// The host's texts for the library's error numbers.
struct ErrorTextRow {
  long number;
  const char* text;
};
constexpr ErrorTextRow kErrorTexts[] = {
    {2, "block number too long, above 254 or outside its limits"},
    {4, "G number too long, above 254 or not a G function of the controller"},
    {5, "axis position too long or outside its limits"},
    {6, "path speed or axis feed too long or outside its limits"},
    {7, "dwell time outside its limits"},
    {8, "subprogram number L too long or outside its limits"},
    {9, "loop count P too long or outside its limits"},
    {10, "D value too long or outside its limits"},
    {11, "M must be followed by 1, 2 or 3"},
    {12, "block number already used by an earlier block"},
    {13, "more than 20 drive statements in one block"},
    {14, "two G functions of one DIN group in one block"},
    {15, "path speed F given twice in one block"},
    {16, "block without block number"},
    {17, "malformed word"},
    {18, "dwell block (G04) without dwell time X"},
    {19, "M1= value too long or outside the M limits"},
    {20, "M2= value too long or outside the M limits"},
    {21, "M3= value too long or outside the M limits"},
    {22, "block number N given twice in one block"},
    {23, "subprogram L given twice in one block"},
    {24, "loop count P given twice in one block"},
    {25, "D given twice in one block"},
    {27, "M1= given twice in one block"},
    {28, "M2= given twice in one block"},
    {29, "M3= given twice in one block"},
    {30, "more decimals than configured in an axis position"},
    {31, "more decimals than configured in a path speed or feed"},
    {32, "the last block of the program is a skippable block (/)"},
    {33, "subprogram call (L) without loop count P"},
    {34, "subprogram call (L) with a D value"},
    {35, "subprogram call (L) with an M function"},
    {36, "subprogram call (L) with a G function"},
    {37, "subprogram call (L) with an axis position"},
    {38, "subprogram call (L) with a path speed or feed"},
    {39, "dwell block (G04) with a D value"},
    {40, "dwell block (G04) with a subprogram call L"},
    {41, "dwell block (G04) with a loop count P"},
    {42, "dwell block (G04) with another axis position"},
    {43, "dwell block (G04) with a path speed or feed"},
};

// The text of an error number; "error" for a number without one.
const char* ErrorText(long number) {
  // Indexed by number once, so that each of many error lines finds its text
  // at once.
  static const auto byNumber = [] {
    std::array<const char*, 64> t{};
    for (const auto& row : kErrorTexts) t.at(static_cast<std::size_t>(row.number)) = row.text;
    return t;
  }();
  const auto i = static_cast<std::size_t>(number);
  return number >= 0 && i < byNumber.size() && byNumber[i] ? byNumber[i] : "error";
}

// Texts of the Error event numbers.
const char* EventText(long number) {
  switch (number) {
    case motion_compiler::CCompiler::kDefaultsMissing: return "controller defaults missing";
    case motion_compiler::CCompiler::kProgramMissing: return "program object missing";
    case motion_compiler::CCompiler::kTextMissing: return "program text missing";
    default: return "input missing";
  }
}

int Usage(const std::string& problem) {
  std::cerr << "motionc: " << problem << "\n"
            << "usage: motionc check|compile --defaults FILE [--comma 0|1|2] [-o PROGRAM.json] "
               "PROGRAM.txt\n"
            << "       motionc totext --defaults FILE [-o PROGRAM.txt] PROGRAM.json\n";
  return kExitFailure;
}

// Reads a whole file of at most `limit` bytes: a regular file in one read
// into a buffer of its size, anything else (a pipe) piece by piece.
std::optional<std::string> ReadFile(const std::string& path, std::uintmax_t limit) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    std::cerr << "motionc: " << path << ": cannot be opened\n";
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, &std::fclose);
  const auto tooLarge = [&] {
    std::cerr << "motionc: " << path << ": too large (limit is " << limit << " bytes)\n";
    return std::nullopt;
  };
  std::string data;
  std::error_code ec;
  const std::uintmax_t size =
      std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > limit) return tooLarge();
  // One byte more than the size, so that the read that finds the end
  // finds it in place (and a file grown meanwhile still ends up whole).
  std::size_t chunk = ec || size == 0 ? std::size_t{64 * 1024} : static_cast<std::size_t>(size) + 1;
  for (;;) {
    const std::size_t old = data.size();
    data.resize(old + chunk);
    const std::size_t got = std::fread(data.data() + old, 1, chunk, in);
    data.resize(old + got);
    if (data.size() > limit) return tooLarge();
    if (got < chunk) break;
    chunk = 64 * 1024;
  }
  if (std::ferror(in)) {
    std::cerr << "motionc: " << path << ": read failed\n";
    return std::nullopt;
  }
  return data;
}

// Writes through a temporary file renamed into place, so that a failed
// write never leaves a half-written file under the final name.
bool WriteFile(const std::string& path, const std::string& data) {
  int error = 0;
  if (platform::WriteWholeFile(path, data.data(), data.size(), &error)) return true;
  std::cerr << "motionc: " << path << ": cannot be written: " << platform::ErrorText(error) << "\n";
  return false;
}

// Standard error is unbuffered: the error lines are gathered into one
// buffer and written a block at a time, not a system call per piece.
void WriteErrors(const std::string& input, const motion_compiler::ErrorCollection& errors) {
  // Written out whenever this much has gathered, so that a program with an
  // error on every line does not hold all the messages at once.
  constexpr std::size_t kFlushBytes = 64 * 1024;
  // Standard error is tied to standard output, as the streams are: the
  // text written before goes out first.
  std::fflush(stdout);
  std::string buffer;
  buffer.reserve(kFlushBytes + 256);
  char digits[24];
  const auto number = [&](long n) {
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    buffer.append(digits, r.ptr);
  };
  for (const auto& e : errors) {
    buffer += input;
    buffer += ':';
    number(e->m_ErrorLine);
    buffer += ": error ";
    number(e->m_ErrorNumber);
    buffer += ": ";
    buffer += ErrorText(e->m_ErrorNumber);
    buffer += '\n';
    if (buffer.size() >= kFlushBytes) {
      std::fwrite(buffer.data(), 1, buffer.size(), stderr);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), stderr);
}

struct Options {
  std::string command, defaults, output, input;
  int16_t comma = 0;
};

std::shared_ptr<axlion::CControlDefaults> LoadDefaults(const std::string& path) {
  auto text = ReadFile(path, kMaxJsonBytes);
  if (!text) return nullptr;
  std::string error;
  auto d = axlion::json::ParseDefaults(*text, path, error);
  if (!d) std::cerr << "motionc: " << error << "\n";
  return d;
}

int Check(const Options& o) {
  auto defaults = LoadDefaults(o.defaults);
  if (!defaults) return kExitFailure;
  auto text = ReadFile(o.input, kMaxProgramTextBytes);
  if (!text) return kExitFailure;

  const bool compile = o.command == "compile";
  std::string output = o.output;
  if (compile && output.empty()) {
    output = std::filesystem::path(o.input).replace_extension(".json").string();
    if (output == o.input) return Usage("give the program object file with -o");
  }

  motion_compiler::CCompiler compiler;
  bool missing = false;
  compiler.Error.Subscribe([&](long number, bool&) {
    std::cerr << "motionc: " << o.input << ": " << EventText(number) << "\n";
    missing = true;
  });
  auto program = std::make_shared<axlion::CControlProgram>();
  compiler.mCommaHandle(o.comma);
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(program);
  compiler.Text(automation::Variant(std::move(*text)));
  const long count = compile ? compiler.CompileToCControl() : compiler.Pruefen();
  if (missing) return kExitFailure;
  if (count == motion_compiler::CCompiler::kRunTimeFailure) {
    std::cerr << "motionc: " << o.input << ": " << compiler.RunTimeFailure() << "\n";
    return kExitFailure;
  }

  const std::string& rewritten = compiler.Text();
  std::fwrite(rewritten.data(), 1, rewritten.size(), stdout);
  WriteErrors(o.input, *compiler.mErrorCollection());
  if (count != 0) {
    if (compile) std::cerr << "motionc: " << output << " not written: " << count << " errors\n";
    return kExitErrors;
  }
  if (compile && !WriteFile(output, axlion::json::WriteProgram(*program))) return kExitFailure;
  return kExitOk;
}

int ToText(const Options& o) {
  auto defaults = LoadDefaults(o.defaults);
  if (!defaults) return kExitFailure;
  auto json = ReadFile(o.input, kMaxJsonBytes);
  if (!json) return kExitFailure;
  std::string error;
  auto program = axlion::json::ParseProgram(*json, o.input, error);
  if (!program) {
    std::cerr << "motionc: " << error << "\n";
    return kExitFailure;
  }
  motion_compiler::CCompileToText toText;
  bool missing = false;
  toText.Error.Subscribe([&](long number, bool&) {
    std::cerr << "motionc: " << o.input << ": " << EventText(number) << "\n";
    missing = true;
  });
  toText.ControlProgram(program);
  toText.ObjIniFile(defaults);
  toText.Text(std::string());
  toText.CompileToText();
  if (missing) return kExitFailure;
  const std::string& text = toText.Text().AsString();
  if (!o.output.empty()) return WriteFile(o.output, text) ? kExitOk : kExitFailure;
  std::cout << text;
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  motion_compiler::SetMessageSink([](const std::string& message) {
    std::string m;
    for (char c : message)
      if (c != '\r') m += c;
    std::cerr << "motionc: message: " << m;
  });

  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  Options o;
  o.command = args[0];
  if (o.command != "check" && o.command != "compile" && o.command != "totext")
    return Usage("unknown command '" + o.command + "'");
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--defaults") {
      auto v = value();
      if (!v) return Usage("--defaults needs a file");
      o.defaults = *v;
    } else if (a == "-o") {
      auto v = value();
      if (!v) return Usage("-o needs a file");
      o.output = *v;
    } else if (a == "--comma" && o.command != "totext") {
      auto v = value();
      if (!v || (*v != "0" && *v != "1" && *v != "2")) return Usage("--comma takes 0, 1 or 2");
      o.comma = static_cast<int16_t>((*v)[0] - '0');
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      return Usage("more than one input file");
    }
  }
  if (o.defaults.empty()) return Usage("--defaults is required");
  if (o.input.empty()) return Usage("no input file");
  if (o.command == "check" && !o.output.empty()) return Usage("-o is for compile and totext");
  try {
    return o.command == "totext" ? ToText(o) : Check(o);
  } catch (const std::exception& e) {
    std::cerr << "motionc: " << e.what() << "\n";
    return kExitFailure;
  }
}
