# Installs the build tree into a fresh prefix and checks what a packager and a user get: the
# freedesktop layout, a game that finds its assets beside itself (not in the current folder),
# and a project outside the tree that builds against find_package(Knockblock) and runs.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DOUTSIDE_DIR=... -DGENERATOR=... -DCXX=... -DCXX_FLAGS=... -P install_test.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err ${RUN_OPTIONS})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f bin/knockblock share/knockblock/scenes/game.json share/knockblock/levels/level01.json
          share/applications/knockblock.desktop share/icons/hicolor/512x512/apps/knockblock.png
          share/doc/knockblock/LICENSE lib/cmake/Knockblock/KnockblockConfig.cmake
          include/knockblock/toolkit/value.h include/knockblock/engine/core/engine.h)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(EXISTS ${prefix}/include/knockblock/engine/platform/sdl)
  message(FATAL_ERROR "the window front end's headers are the game's own, not the package's")
endif()

# A folder with a broken assets/scenes of its own: the installed game must not read it.
file(WRITE ${WORK_DIR}/elsewhere/assets/scenes/game.json "{")
set(RUN_OPTIONS WORKING_DIRECTORY ${WORK_DIR}/elsewhere)
run(${CMAKE_COMMAND} -E env --unset=KNOCKBLOCK_ASSETS ${prefix}/bin/knockblock --version)
if(NOT out MATCHES "^knockblock [0-9]+\\.[0-9]+\\.[0-9]+ \\(build [0-9a-z-]+\\)\n$")
  message(FATAL_ERROR "unexpected version line: ${out}")
endif()
run(${CMAKE_COMMAND} -E env --unset=KNOCKBLOCK_ASSETS
    ${prefix}/bin/knockblock play --headless --bot --levels 1 --data-dir ${WORK_DIR}/data)
if(NOT out MATCHES "Level 1 \\(3 blocks, 5 moves\\): passed")
  message(FATAL_ERROR "the installed game did not play its first level:\n${out}")
endif()
unset(RUN_OPTIONS)

run(${CMAKE_COMMAND} -S ${OUTSIDE_DIR} -B ${WORK_DIR}/outside -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/outside)
run(${WORK_DIR}/outside/outside)
if(NOT out MATCHES "heard 5")
  message(FATAL_ERROR "the outside program said: ${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
