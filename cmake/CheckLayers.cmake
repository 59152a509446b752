cmake_minimum_required(VERSION 3.25)

# Fails when a source under ROOT includes a header of a layer it may not
# reach. Run as a script:
#   cmake -DROOT=<src> [-DSTAMP=<file>] -P CheckLayers.cmake
# Each folder is the layer of the longest prefix in the table below; the
# table lists, for each layer, the other layers its files may include.
# Quoted includes are read both as relative to the including file and as
# relative to ROOT, so "../main/X.h" counts as much as "ui/main/X.h".
# Headers found in neither place (system, generated) are not ours to check.

set(QUENVALE_LAYERS
  "model:"
  "platform:model"
  "platform/fake:model,platform"
  "platform/im:model,platform"
  "platform/x11:model,platform,platform/im"
  "platform/wayland:model,platform"
  "run:model,platform"
  "config:model,platform"
  "ui:model,platform,run,config"
  "ui/dialogs:model,platform,run,config,ui"
  "ui/tools:model,platform,run,config,ui"
  "ui/main:model,platform,run,config,ui,ui/dialogs,ui/tools"
  "ui/assembly:model,platform,run,config,ui,ui/dialogs,ui/tools,ui/main"
  "app:*"
)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake: ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(layer_names)
foreach(row ${QUENVALE_LAYERS})
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 name)
  list(LENGTH parts n)
  set(allowed "")
  if(n GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  list(APPEND layer_names ${name})
  set(allowed_${name} ${allowed})
endforeach()

# The layer a path relative to ROOT belongs to: its longest listed prefix.
function(layer_of relative out)
  get_filename_component(dir "${relative}" DIRECTORY)
  set(best "")
  foreach(name ${layer_names})
    string(LENGTH "${name}" length)
    if(dir STREQUAL name OR dir MATCHES "^${name}/")
      string(LENGTH "${best}" best_length)
      if(length GREATER best_length)
        set(best ${name})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.cpp ${ROOT}/*.h)
list(SORT sources)
set(faults)
foreach(source ${sources})
  layer_of(${source} from)
  if(from STREQUAL "")
    list(APPEND faults "${source}: its folder is in no layer")
    continue()
  endif()
  if(allowed_${from} STREQUAL "*")
    continue()
  endif()
  get_filename_component(source_dir "${ROOT}/${source}" DIRECTORY)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    set(found "")
    foreach(candidate "${source_dir}/${header}" "${ROOT}/${header}")
      get_filename_component(candidate "${candidate}" ABSOLUTE)
      if(EXISTS "${candidate}" AND NOT found)
        set(found "${candidate}")
      endif()
    endforeach()
    if(NOT found)
      continue()
    endif()
    file(RELATIVE_PATH target "${ROOT}" "${found}")
    if(target MATCHES "^\\.\\./")
      continue()
    endif()
    layer_of(${target} to)
    if(to STREQUAL from OR to IN_LIST allowed_${from})
      continue()
    endif()
    if(to STREQUAL "")
      set(to "a folder in no layer")
    endif()
    list(APPEND faults "${source} includes ${header}: ${from} may not include ${to}")
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the direction of the layers:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
