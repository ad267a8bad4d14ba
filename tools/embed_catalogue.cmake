# Writes the bytes of a .mo catalogue as a C++ array: cmake -DMO=in.mo -DOUT=out.cpp -P embed_catalogue.cmake
file(READ "${MO}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}" "// Made from po/tesmora/ja.po at build time.\n#include <cstddef>\n"
  "extern \"C\" const unsigned char tesmora_catalogue_ja[] = {${bytes}};\n"
  "extern \"C\" const size_t tesmora_catalogue_ja_size = ${size};\n")
