# The library's folders are layers: each includes headers of its own folder
# and of the folders listed for it, never of a layer above. The primitives
# (image/) and the template and crypto code stay usable without the stages;
# extraction and matching share nothing but the primitives and the template.
#   cmake -DSOURCE_DIR=... -P source_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_image image)
set(allowed_crypto crypto)
set(allowed_template template zentrova)
set(allowed_extract extract image template zentrova)
set(allowed_match match image template zentrova)

set(faults "")
foreach(layer image crypto template extract match)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp
    ${SOURCE_DIR}/src/${layer}/*.inl)
  if(NOT sources)
    string(APPEND faults "\n  src/${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]*)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND faults "\n  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that reach into a layer above (src/image/ includes only "
    "image/; src/crypto/ only crypto/; src/template/ only template/ and zentrova/; "
    "src/extract/ and src/match/ only themselves, image/, template/ and zentrova/):${faults}")
endif()
