# cmake -DIN=FILE -DOUT=SOURCE -DNAME=IDENTIFIER -P EmbedText.cmake
# Writes SOURCE, a C++ source that defines the bytes of FILE as
#   extern const char IDENTIFIER[];          (FILE's bytes and a zero)
#   extern const unsigned long IDENTIFIERSize;  (FILE's size)
# so that a program carries a data file it cannot do without.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(shown "${IN}" NAME)
file(WRITE "${OUT}.new"
  "// Made from ${shown} by cmake/EmbedText.cmake: do not edit.\n"
  "extern const char ${NAME}[];\n"
  "extern const unsigned long ${NAME}Size;\n"
  "const char ${NAME}[] = {\n    ${bytes}'\\0'};\n"
  "const unsigned long ${NAME}Size = ${size};\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
