# The engine's layers, bottom to top: each folder may include its own headers and those of the folders
# below it, never one above. Run as a test (label "layers"): cmake -DVORN_SOURCE_DIR=<src> -P layers.cmake
# It fails naming every file that includes a header of a higher layer.
#
#   core     configuration, variables, chapters, scenes, session, profiles, inventory model, dialogs,
#            and the interpreter the layers above use to run script text
#   objects  the engine's game objects
#   ui       the UI root, its screens, cursors, scene zoom and message boxes
#   debug    the developer overlay
#   lua      the script namespaces' bindings
#   engine   start-up and teardown, which bring every layer up, and the window's event delegate
set(VORN_LAYERS core objects ui debug lua engine)

if(NOT VORN_SOURCE_DIR)
  message(FATAL_ERROR "layers.cmake: pass -DVORN_SOURCE_DIR=<the engine's src folder>")
endif()

set(failures "")
foreach(folder ${VORN_LAYERS})
  list(FIND VORN_LAYERS ${folder} level)
  file(GLOB_RECURSE files RELATIVE ${VORN_SOURCE_DIR} ${VORN_SOURCE_DIR}/${folder}/*.cpp ${VORN_SOURCE_DIR}/${folder}/*.h)
  list(SORT files)
  foreach(file ${files})
    file(STRINGS ${VORN_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]vorn/[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"](vorn/([a-z]+)/[^>\"]*)[>\"].*$" "\\1;\\2" parts "${line}")
      list(GET parts 0 header)
      list(GET parts 1 target)
      list(FIND VORN_LAYERS ${target} targetLevel)
      if(targetLevel GREATER level)
        list(APPEND failures "${file} includes <${header}> of the layer '${target}' above '${folder}'")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  list(JOIN VORN_LAYERS " < " order)
  message(FATAL_ERROR "Upward includes between the engine's layers (${order}):\n  ${text}")
endif()
message(STATUS "engine layers: no upward include")
