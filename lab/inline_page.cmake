# Puts the lab's parts into a page template, in place of its markers
# {{lab_style}}, {{lab_markup}}, {{lab_script}}, {{lab_worklet}} and
# {{ym2413}}, and writes the result:
#   cmake -DTEMPLATE=page.html -DOUTPUT=page.html -DLAB=lab/ -DSCRIPT=lab.js
#         -DMODULE=ym2413.js -P inline_page.cmake
file(READ "${TEMPLATE}" page)
foreach(part lab_style:${LAB}/lab.css lab_markup:${LAB}/lab.html lab_script:${SCRIPT}
             lab_worklet:${LAB}/worklet.js ym2413:${MODULE})
  string(REGEX MATCH "^[a-z0-9_]+" marker "${part}")
  string(REGEX REPLACE "^[a-z0-9_]+:" "" path "${part}")
  file(READ "${path}" content)
  string(FIND "${page}" "{{${marker}}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} lacks {{${marker}}}")
  endif()
  string(REPLACE "{{${marker}}}" "${content}" page "${page}")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
