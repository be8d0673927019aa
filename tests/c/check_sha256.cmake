# Runs PROGRAM with a scratch file name and holds the file's SHA-256 against
# EXPECTED.
set(file ${CMAKE_CURRENT_BINARY_DIR}/c_sweep.wav)
execute_process(COMMAND ${PROGRAM} ${file} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(SHA256 ${file} sum)
file(REMOVE ${file})
if(NOT sum STREQUAL EXPECTED)
  message(FATAL_ERROR "sha256 ${sum}, expected ${EXPECTED}")
endif()
message(STATUS "sha256 ${sum}")
