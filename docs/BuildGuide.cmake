# cmake -DCMARK=... -DINPUT=guide.md -DOUTPUT=guide.html -DTEMPLATE=guide.html.in -DVERSION=x -P BuildGuide.cmake
# Run with -P there is no project to set the policies: without these, CMP0053's
# old rule expands "@VERSION@" inside the REPLACE below and the page keeps it.
cmake_minimum_required(VERSION 3.25)
# The guide's own HTML (anchors) passes through: the source is ours.
execute_process(COMMAND ${CMARK} --unsafe --extension table --extension autolink ${INPUT}
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm failed on ${INPUT}")
endif()
file(READ ${TEMPLATE} page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@BODY@" "${body}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
