# Copies IN to OUT with @KB_BUILD_ID@ replaced by the build id in HEADER (kb_build_id.h), so the
# service worker's cache is named after the build it keeps.
file(READ ${HEADER} _header)
string(REGEX MATCH "KB_BUILD_ID \"([^\"]*)\"" _ ${_header})
file(READ ${IN} _text)
string(REPLACE "@KB_BUILD_ID@" "${CMAKE_MATCH_1}" _text "${_text}")
file(WRITE ${OUT} "${_text}")
