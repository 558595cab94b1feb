# Installs the build into a temporary prefix, builds the example application
# against it twice (find_package(Zentrova), then pkg-config) and runs both on
# the bundled samples; then imports the installed Python module.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P installed_example_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  cmake_parse_arguments(RUN "" "EXPECT" "COMMAND" ${ARGN})
  if(NOT DEFINED RUN_EXPECT)
    set(RUN_EXPECT 0)
  endif()
  execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result STREQUAL RUN_EXPECT)
    message(FATAL_ERROR "${RUN_COMMAND}\nexit ${result}, expected ${RUN_EXPECT}\n${out}\n${err}")
  endif()
  set(RUN_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/zentrova/zentrova.h include/zentrova/interop.h
    lib/cmake/Zentrova/ZentrovaConfig.cmake lib/pkgconfig/zentrova.pc bin/zentrova-cli
    lib/python3/dist-packages/zentrova/_native.py)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(GLOB runtime ${prefix}/lib/libzentrova.so.*.*.*)
if(NOT runtime)
  message(FATAL_ERROR "no versioned libzentrova.so in ${prefix}/lib")
endif()

# find_package through the prefix, nowhere else.
set(example ${WORK_DIR}/example)
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${example} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release)
file(STRINGS ${example}/CMakeCache.txt found REGEX "^Zentrova_DIR:")
if(NOT found MATCHES "${prefix}/lib/cmake/Zentrova")
  message(FATAL_ERROR "Zentrova found elsewhere: ${found}")
endif()
run(COMMAND ${CMAKE_COMMAND} --build ${example})

set(samples ${SOURCE_DIR}/samples)
run(COMMAND ${example}/zentrova-verify ${samples}/finger1_1.pgm ${samples}/finger1_2.pgm
  ${WORK_DIR}/finger1_1.iso)
if(NOT RUN_OUTPUT MATCHES "match \\(result 1")
  message(FATAL_ERROR "genuine pair: ${RUN_OUTPUT}")
endif()
file(READ ${WORK_DIR}/finger1_1.iso head LIMIT 8 HEX)
if(NOT head STREQUAL "464d520020323000")
  message(FATAL_ERROR "exported record starts with ${head}")
endif()
run(COMMAND ${example}/zentrova-verify ${samples}/finger1_1.pgm ${samples}/finger2_1.pgm EXPECT 1)

# pkg-config, with the library found through the path the .pc file gives.
find_program(PKG_CONFIG pkg-config)
find_program(CC NAMES cc gcc)
if(PKG_CONFIG AND CC)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(COMMAND ${PKG_CONFIG} --cflags --libs zentrova)
  separate_arguments(flags UNIX_COMMAND "${RUN_OUTPUT}")
  run(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror ${SOURCE_DIR}/examples/verify.c ${flags}
    -o ${WORK_DIR}/verify-pkg-config)
  run(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib
    ${WORK_DIR}/verify-pkg-config ${samples}/finger1_1.pgm ${samples}/finger1_3.pgm)
else()
  message(WARNING "pkg-config or cc not found: pkg-config build not checked")
endif()

# The installed Python module over the installed library.
if(EXISTS /usr/bin/python3)
  run(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/lib/python3/dist-packages
    ZENTROVA_LIBRARY=${prefix}/lib/libzentrova.so /usr/bin/python3 -c
    "import zentrova\nprint(zentrova.__file__, zentrova.library_version())")
  if(NOT RUN_OUTPUT MATCHES "^${prefix}/lib/python3/dist-packages/zentrova/__init__.py")
    message(FATAL_ERROR "Python module loaded from elsewhere: ${RUN_OUTPUT}")
  endif()
endif()
