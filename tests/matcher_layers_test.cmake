# The matcher's folders are layers too: common/ (the decoded template and its
# geometry) under pairs/ (the pair tables), under compare/ (the one-to-one
# comparison, its score/ included), under search/ and merge/, which use the
# comparison and never each other.
#   cmake -DSOURCE_DIR=... -P matcher_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_common common)
set(allowed_pairs common pairs)
set(allowed_compare common pairs compare)
set(allowed_search common pairs compare search)
set(allowed_merge common pairs compare merge)

set(faults "")
foreach(layer common pairs compare search merge)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/match/${layer}/*.h ${SOURCE_DIR}/src/match/${layer}/*.cpp)
  if(NOT sources)
    string(APPEND faults "\n  src/match/${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"match/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"match/([^\"/]*)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND faults "\n  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB loose ${SOURCE_DIR}/src/match/*.h ${SOURCE_DIR}/src/match/*.cpp)
foreach(source IN LISTS loose)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  string(APPEND faults "\n  ${name}: outside the matcher's folders")
endforeach()

if(faults)
  message(FATAL_ERROR "matcher includes that reach into a layer above (common/ < pairs/ < "
    "compare/ < search/, merge/):${faults}")
endif()
