# The library's folders are layers: each includes headers of its own folder
# and of the folders listed for it, never of a layer above. The primitives
# (image/) and the template and crypto code stay usable without the stages;
# extraction and matching share nothing but the primitives and the template.
# Inside src/match/ the folders are layers as well: common/ (the decoded
# template and its geometry) under pairs/ (the pair tables), under compare/
# (the one-to-one comparison), under search/ and merge/, which use the
# comparison and never each other. records/ (the whole-finger records'
# comparison) stands on its own beside them, and search/ uses it too.
#   cmake -DSOURCE_DIR=... -P source_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(faults "")

# Checks the folders `layers` below ${SOURCE_DIR}/${root}: an include
# "<prefix>F/..." in layer L needs F in allowed_L.
function(check_layers root prefix)
  foreach(layer IN LISTS ARGN)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${root}/${layer}/*.h
      ${SOURCE_DIR}/${root}/${layer}/*.cpp ${SOURCE_DIR}/${root}/${layer}/*.inl)
    if(NOT sources)
      string(APPEND faults "\n  ${root}/${layer}/: no sources found")
    endif()
    foreach(source IN LISTS sources)
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix}[^\"]*/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"${prefix}([^\"/]*)/.*" "\\1" folder
          "${line}")
        if(NOT folder IN_LIST allowed_${layer})
          file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
          string(APPEND faults "\n  ${name}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(allowed_image image)
set(allowed_crypto crypto)
set(allowed_template template zentrova)
set(allowed_extract extract image template zentrova)
set(allowed_match match image template zentrova)
check_layers(src "" image crypto template extract match)

set(allowed_common common)
set(allowed_pairs common pairs)
set(allowed_compare common pairs compare)
set(allowed_records records)
set(allowed_search common pairs compare records search)
set(allowed_merge common pairs compare merge)
check_layers(src/match "match/" common pairs compare records search merge)
file(GLOB loose ${SOURCE_DIR}/src/match/*.h ${SOURCE_DIR}/src/match/*.cpp)
foreach(source IN LISTS loose)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  string(APPEND faults "\n  ${name}: outside the matcher's folders")
endforeach()

if(faults)
  message(FATAL_ERROR "includes that reach into a layer above (src/image/ includes only "
    "image/; src/crypto/ only crypto/; src/template/ only template/ and zentrova/; "
    "src/extract/ and src/match/ only themselves, image/, template/ and zentrova/; in "
    "src/match/, common/ < pairs/ < compare/ < search/, merge/; records/ < search/):${faults}")
endif()
