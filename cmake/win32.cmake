# The 32-bit Windows build: Zentrova.dll, exported by .def files written
# from src/api/exports_win32.txt, linked so that it imports system DLLs only.

# Every program and DLL of the build in one folder, so that the tests find
# Zentrova.dll and the stand-in scanner library beside themselves.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_target_properties(zentrova PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The core's users link it statically, not through the DLL's import library.
target_compile_definitions(zentrova_core INTERFACE ZENTROVA_STATIC)

set(ZENTROVA_EXPORT_LIST ${CMAKE_SOURCE_DIR}/src/api/exports_win32.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZENTROVA_EXPORT_LIST})

# Two .def files from the one list: Zentrova-link.def names each export's
# undecorated name after its decorated symbol (Name=Name@N), for the link;
# Zentrova.def gives the decorated names (Name@N) that applications'
# references carry, for import libraries (dlltool -k, lib /def).
file(STRINGS ${ZENTROVA_EXPORT_LIST} zentrova_export_lines REGEX "^[A-Za-z]")
set(zentrova_link_def "LIBRARY Zentrova.dll\nEXPORTS\n")
set(zentrova_import_def "LIBRARY Zentrova.dll\nEXPORTS\n")
foreach(line ${zentrova_export_lines})
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields name convention)
  list(LENGTH fields argument_count)
  math(EXPR argument_bytes "4 * ${argument_count}")
  if(convention STREQUAL "stdcall")
    string(APPEND zentrova_link_def "  ${name}=${name}@${argument_bytes}\n")
    string(APPEND zentrova_import_def "  ${name}@${argument_bytes}\n")
  elseif(convention STREQUAL "cdecl")
    string(APPEND zentrova_link_def "  ${name}\n")
    string(APPEND zentrova_import_def "  ${name}\n")
  else()
    message(FATAL_ERROR "${ZENTROVA_EXPORT_LIST}: unknown convention '${convention}' of ${name}")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/Zentrova-link.def CONTENT "${zentrova_link_def}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/Zentrova.def CONTENT "${zentrova_import_def}")

set_target_properties(zentrova PROPERTIES
  OUTPUT_NAME Zentrova
  PREFIX ""
  # The linker's own import library lands where dlltool's then replaces it.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  LINK_DEPENDS ${CMAKE_BINARY_DIR}/Zentrova-link.def)
target_sources(zentrova PRIVATE ${CMAKE_BINARY_DIR}/Zentrova-link.def)
# With the compiler's runtime linked in (see the toolchain file) the DLL
# imports KERNEL32, USER32, GDI32 and msvcrt only. The scanner library is
# loaded by name when first needed.
target_link_options(zentrova PRIVATE -Wl,--no-undefined)
target_link_libraries(zentrova PRIVATE gdi32 user32)
target_link_libraries(zentrova_core INTERFACE gdi32 user32)

# The import library for applications, made from the decorated names so
# that their stdcall references resolve to the undecorated exports.
add_custom_command(TARGET zentrova POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_BINARY_DIR}/Zentrova.def -D Zentrova.dll
          -l ${CMAKE_BINARY_DIR}/lib/libZentrova.dll.a
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/Zentrova.def ${CMAKE_BINARY_DIR}/lib/Zentrova.def
  COMMENT "Import library libZentrova.dll.a")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# What an application needs: the DLL, its import library and .def, the headers.
install(TARGETS zentrova RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_BINARY_DIR}/lib/Zentrova.def DESTINATION lib)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/zentrova DESTINATION include)
