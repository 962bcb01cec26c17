# Writes the build id header: the source commit (12 hex digits, "-dirty" when the tree has
# uncommitted changes), or "dev" outside a git checkout. Run at every build; the header is only
# rewritten when the id changes, so an unchanged tree rebuilds nothing.
execute_process(COMMAND git rev-parse --short=12 HEAD
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE _id OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _rc ERROR_QUIET)
if(NOT _rc EQUAL 0 OR _id STREQUAL "")
  set(_id "dev")
else()
  execute_process(COMMAND git diff --quiet HEAD --
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE _dirty ERROR_QUIET)
  if(NOT _dirty EQUAL 0)
    string(APPEND _id "-dirty")
  endif()
endif()
set(_text "// Written by cmake/build_id.cmake at build time.\n#pragma once\n#define KB_BUILD_ID \"${_id}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE ${OUTPUT} "${_text}")
endif()
