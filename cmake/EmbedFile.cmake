# cmake -DINPUT=file -DOUTPUT=header -DNAME=symbol -P EmbedFile.cmake
# Writes a header that holds the bytes of INPUT as a zero-terminated char array.
file(READ ${INPUT} _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
get_filename_component(_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp "#pragma once\n// Generated from ${_name} at build time; edit that file instead.\n"
  "static const char ${NAME}[] = {${_bytes} 0x00};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
