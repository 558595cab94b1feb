# The library's folders are layers: each includes headers of its own folder
# and of the folders listed for it, never of a layer above. The primitives
# (image/) and the template and crypto code stay usable without the stages;
# extraction and matching share nothing but the primitives and the template;
# the exchange builds on the extraction's ordering and the record matcher's
# minutiae; the device layer runs the extraction; the exported entry points
# (api/) sit on top of everything.
# Inside the library no two files run up to each other either: a header and
# its source (and .inl files) count as one unit, and the units' includes
# form no cycle, within a folder or across its subfolders.
# Inside src/match/ the folders are layers as well: common/ (the decoded
# template and its geometry) under pairs/ (the pair tables), under compare/
# (the one-to-one comparison), under search/ and merge/, which use the
# comparison and never each other. records/ (the whole-finger records'
# comparison) stands on its own beside them, and search/ uses it too.
# The command-line programs (tools/) see the C interface and the few headers
# of their seam, nothing else of src/.
#   cmake -DSOURCE_DIR=... -P source_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(allowed_image image)
set(allowed_crypto crypto)
set(allowed_template template zentrova)
set(allowed_extract extract image template zentrova)
set(allowed_match match image template zentrova)
set(allowed_interop interop extract match image template zentrova)
set(allowed_device device extract image template zentrova)
set(allowed_api api device interop extract match image template crypto zentrova)
set(layers image crypto template extract match interop device api)
# The tools' seam (also in the top-level CMakeLists.txt, which copies these).
set(tool_seam device/scanner.h device/get_finger.h device/virtual_scanner.h)

set(include_regex "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*/[^\"]*)\"")
set(faults "")
set(units "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp
    ${SOURCE_DIR}/src/${layer}/*.inl)
  if(NOT sources)
    string(APPEND faults "\n  src/${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${SOURCE_DIR}/src ${source})
    string(REGEX REPLACE "\\.(h|cpp|inl)$" "" unit "${name}")
    list(APPEND units ${unit})
    file(STRINGS ${source} includes REGEX "${include_regex}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "${include_regex}.*" "\\1" path "${line}")
      string(REGEX REPLACE "/.*" "" folder "${path}")
      if(NOT folder IN_LIST allowed_${layer})
        string(APPEND faults "\n  src/${name}: ${line}")
      endif()
      string(REGEX REPLACE "\\.(h|inl)$" "" target "${path}")
      if(NOT target STREQUAL unit AND EXISTS ${SOURCE_DIR}/src/${path})
        list(APPEND edges_${unit} ${target})
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that reach into a layer above (image/ includes only image/; "
    "crypto/ only crypto/; template/ only template/ and zentrova/; extract/ and match/ only "
    "themselves, image/, template/ and zentrova/; interop/ also extract/ and match/, device/ also "
    "extract/):${faults}")
endif()

# The matcher's folders: an include "match/F/..." in folder L needs F in
# allowed_match_L, and no file stands loose in src/match/.
set(allowed_match_common common)
set(allowed_match_pairs common pairs)
set(allowed_match_compare common pairs compare)
set(allowed_match_records records)
set(allowed_match_search common pairs compare records search)
set(allowed_match_merge common pairs compare merge)
foreach(layer IN ITEMS common pairs compare records search merge)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/match/${layer}/*.h
    ${SOURCE_DIR}/src/match/${layer}/*.cpp ${SOURCE_DIR}/src/match/${layer}/*.inl)
  if(NOT sources)
    string(APPEND faults "\n  src/match/${layer}/: no sources found")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"match/[^\"]*/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"match/([^\"/]*)/.*" "\\1" folder
        "${line}")
      if(NOT folder IN_LIST allowed_match_${layer})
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
  message(FATAL_ERROR "includes that reach into a layer above in src/match/ (common/ < pairs/ "
    "< compare/ < search/, merge/; records/ < search/):${faults}")
endif()

# Units whose includes all lead to units already taken are taken, until none
# is left; the ones that remain include each other.
list(REMOVE_DUPLICATES units)
set(remaining ${units})
while(remaining)
  set(taken_now "")
  foreach(unit IN LISTS remaining)
    set(ready TRUE)
    foreach(target IN LISTS edges_${unit})
      if(NOT taken_${target})
        set(ready FALSE)
        break()
      endif()
    endforeach()
    if(ready)
      list(APPEND taken_now ${unit})
    endif()
  endforeach()
  if(NOT taken_now)
    break()
  endif()
  foreach(unit IN LISTS taken_now)
    set(taken_${unit} TRUE)
  endforeach()
  list(REMOVE_ITEM remaining ${taken_now})
endwhile()
# What is left also holds units that only lead into a cycle; those that no
# remaining unit includes are dropped until the cycles alone remain.
while(remaining)
  set(included "")
  foreach(unit IN LISTS remaining)
    list(APPEND included ${edges_${unit}})
  endforeach()
  set(dropped "")
  foreach(unit IN LISTS remaining)
    if(NOT unit IN_LIST included)
      list(APPEND dropped ${unit})
    endif()
  endforeach()
  if(NOT dropped)
    break()
  endif()
  list(REMOVE_ITEM remaining ${dropped})
endwhile()
if(remaining)
  set(cycle "")
  foreach(unit IN LISTS remaining)
    foreach(target IN LISTS edges_${unit})
      if(target IN_LIST remaining)
        string(APPEND cycle "\n  ${unit} -> ${target}")
      endif()
    endforeach()
  endforeach()
  message(FATAL_ERROR "files that include each other (directly or through others):${cycle}")
endif()

# The tools: the public headers, their own headers and the seam.
file(GLOB_RECURSE tool_sources ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
foreach(source IN LISTS tool_sources)
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  file(STRINGS ${source} includes REGEX "${include_regex}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "${include_regex}.*" "\\1" path "${line}")
    if(NOT path MATCHES "^zentrova/" AND NOT path IN_LIST tool_seam)
      string(APPEND faults "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "tools that include library internals beyond their seam "
    "(${tool_seam}):${faults}")
endif()
