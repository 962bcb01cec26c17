# The web build's dependencies. Emscripten's sysroot holds only its own libraries, so the
# header-only Debian packages the engine uses (nlohmann-json, stb) are reached through links in
# the build tree that point at their include folders, never at the whole of /usr/include.
set(KB_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${KB_WEB_INCLUDE})
foreach(_dir nlohmann stb)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: run scripts/setup.sh")
  endif()
  if(NOT EXISTS ${KB_WEB_INCLUDE}/${_dir})
    file(CREATE_LINK /usr/include/${_dir} ${KB_WEB_INCLUDE}/${_dir} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KB_WEB_INCLUDE})
# No worker threads in the browser build: the engine's thread users run their work inline there.
add_library(Threads::Threads INTERFACE IMPORTED)
# Exceptions carry the engine's errors (refused files, failed saves): keep them catchable.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The browser tests (tests/web) are this build's ctest tests.
enable_testing()
# Its compiler (clang 14) warns that the experimental coroutine traits, the only ones its
# library has, will go in a later release; that is the documented choice for this build.
add_compile_options(-Wno-deprecated-experimental-coroutine)
