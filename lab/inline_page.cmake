# Puts files into a page template, each in place of its marker, and writes
# the result:
#   cmake -DTEMPLATE=page.html -DOUTPUT=out.html -DPARTS="marker=path|..." -P inline_page.cmake
# where the template holds each {{marker}} once.
file(READ "${TEMPLATE}" page)
string(REPLACE "|" ";" parts "${PARTS}")
foreach(part IN LISTS parts)
  string(REGEX MATCH "^[a-z0-9_]+" marker "${part}")
  string(REGEX REPLACE "^[a-z0-9_]+=" "" path "${part}")
  file(READ "${path}" content)
  string(FIND "${page}" "{{${marker}}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} lacks {{${marker}}}")
  endif()
  string(REPLACE "{{${marker}}}" "${content}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
