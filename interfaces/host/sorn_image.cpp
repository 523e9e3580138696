// sorn_image TEXT IMAGE: makes the image of the instruction database TEXT
// (read at start without parsing; see sorn::MakeDatabaseImage) and writes
// it to IMAGE. Run by the build whenever the text changes; a text that does
// not load is refused with its place and leaves IMAGE as it was.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/stagedfile.h"
#include "sorn/instructionset.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sorn_image TEXT IMAGE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sorn_image: error: %s: cannot open the instruction database\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string image;
  if (const platform::DataFileResult made = sorn::MakeDatabaseImage(text, argv[1], &image); !made) {
    std::fprintf(stderr, "sorn_image: error: %s\n", made.Message().c_str());
    return 1;
  }
  int code = 0;
  if (!platform::WriteWholeFile(argv[2], image.data(), image.size(), &code)) {
    std::fprintf(stderr, "sorn_image: error: %s: cannot write the image (%s)\n", argv[2],
                 std::strerror(code));
    return 1;
  }
  return 0;
}
