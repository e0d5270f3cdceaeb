# Run with `cmake -DSOURCE_DIR=... -P CheckLayers.cmake`: fails when a file under src/ includes a header
# of a layer above its own. The layers, bottom to top (render and audio share a level and must not
# include each other):
#   platform/os; platform/gfx, platform/sound, platform/rigid; platform/dx (the exact math of dx is the
#   bottom); data; engine; script; render, audio; physics; demo; app.
# Each entry: path prefix = level = layer name.
set(levels
  "platform/os=0=os" "platform/dx/math=0=dx-math" "platform/dx/matrix_stack=0=dx-math"
  "platform/gfx=1=gfx" "platform/sound=1=sound" "platform/rigid=1=rigid" "platform/dx=2=dx"
  "data=3=data" "engine=4=engine" "script=5=script" "render=6=render" "audio=6=audio" "physics=7=physics"
  "demo=8=demo" "app=9=app")

# The level of a path below src/ ("render/textures/texture_handler.h") and the layer it belongs to; the
# longest matching prefix wins.
function(level_of path out layer)
  set(best -1)
  set(bestLength 0)
  set(bestPrefix "")
  string(LENGTH "${path}/" pathLength)
  foreach(entry IN LISTS levels)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 value)
    list(GET pair 2 name)
    string(LENGTH "${prefix}" length)
    if(length GREATER_EQUAL pathLength)
      continue()
    endif()
    string(SUBSTRING "${path}/" 0 ${length} head)
    string(SUBSTRING "${path}/" ${length} 1 next)
    if(head STREQUAL prefix AND (next STREQUAL "/" OR next STREQUAL ".") AND length GREATER bestLength)
      set(best ${value})
      set(bestLength ${length})
      set(bestPrefix ${name})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
  set(${layer} "${bestPrefix}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(violations "")
foreach(source IN LISTS sources)
  level_of("${source}" own ownLayer)
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    level_of("${header}" theirs theirLayer)
    if(theirs LESS 0 OR own LESS 0)
      continue()
    endif()
    if(theirs GREATER own OR (theirs EQUAL own AND NOT ownLayer STREQUAL theirLayer))
      string(APPEND violations "  src/${source} includes ${header}\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "includes that reach a layer above (or beside) their own:\n${violations}")
endif()
message(STATUS "every include reaches its own layer or one below")
