# cmake -DINPUT=file -DOUTPUT=file.cpp -DHEADER=dir/name.h -DSYMBOL=kName -P embed_text.cmake
# Writes a source file that defines `const std::string_view SYMBOL` in namespace lockwren::web
# holding the bytes of INPUT (followed by a NUL that the view leaves out).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT} at build time.\n"
  "#include \"${HEADER}\"\n\nnamespace lockwren::web {\nnamespace {\n"
  "const unsigned char kBytes[] = {\n${bytes}0x00};\n}  // namespace\n\n"
  "const std::string_view ${SYMBOL}(reinterpret_cast<const char*>(kBytes), ${size});\n\n}  // namespace lockwren::web\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
