# Turns a text file into a C++ source that defines it as a character array:
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=symbol -P embed.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," content "${content}")
string(REGEX REPLACE "(([^,]+,){16})" "\\1\n    " content "${content}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}; edit that file instead.\n"
  "extern const char ${NAME}[];\n"
  "const char ${NAME}[] = {\n    ${content}'\\0'};\n")
