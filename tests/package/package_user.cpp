// A user's program of the three installed libraries: compiles and links a
// setup script through the Pvrc* interface, checks and compiles a motion
// program with the installed controller defaults, and compiles a block of
// the newer logic family. Prints one line per library; exit 0 when all went
// well.
//   package_user LIBDIR WORKDIR VESK_BLOCK.txt
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CCompiler.h"
#include "api/exports.h"
#include "axlion/AxlionJson.h"
#include "vesk/evesk_compiler.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Script(const std::string& work) {
  const std::string source = work + "/user.rul", object = work + "/user.obs",
                    linked = work + "/user.pvx";
  std::ofstream(source) << "number n;\nprogram\n  n = 1 + 2;\nendprogram\n";
  if (!PvrcCreate(nullptr, nullptr)) return false;
  const bool ok = PvrcCompile(nullptr, source.c_str(), object.c_str(), 0) == 1 &&
                  PvrcGetErrorCount() == 0 &&
                  PvrcLink(nullptr, object.c_str(), linked.c_str(), 0) == 1 &&
                  PvrcGetErrorCount() == 0 && !Read(linked).empty();
  PvrcDestroy(nullptr);
  std::printf("script_compiler: %s\n", ok ? "compiled and linked" : "failed");
  return ok;
}

bool Motion(const std::string& libdir) {
  const std::string name = libdir + "/motionc_defaults.json";
  const auto read = axlion::json::ParseDefaults(Read(name));
  if (!read) {
    std::printf("motion_compiler: %s\n", read.Refused().Message(name).c_str());
    return false;
  }
  const auto& defaults = read.Value();
  motion_compiler::CCompiler compiler;
  auto program = std::make_shared<axlion::CControlProgram>();
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(program);
  compiler.Text(std::string("N10 G01 X1.5 Y2 F100\nN20 X3\n"));
  const long errors = compiler.CompileToCControl();
  const bool ok = errors == 0 && compiler.RunTimeFailure().empty() && program->Count() == 2;
  std::printf("motion_compiler: %ld errors, %ld statements\n", errors, program->Count());
  return ok;
}

bool Logic(const std::string& work, const std::string& block) {
  const std::vector<const char*> argv{"vesk-pdt", "-o", work.c_str(), block.c_str()};
  std::string out, err;
  const int status = VeskCommand(static_cast<int>(argv.size()), argv.data(), out, err);
  std::printf("logic_compiler: vesk-pdt exit %d%s%s", status, err.empty() ? "" : ": ", err.c_str());
  std::printf("\n");
  return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: package_user LIBDIR WORKDIR VESK_BLOCK.txt\n");
    return 2;
  }
  const bool script = Script(argv[2]);
  const bool motion = Motion(argv[1]);
  const bool logic = Logic(argv[2], argv[3]);
  return script && motion && logic ? 0 : 1;
}
