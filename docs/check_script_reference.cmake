# Fails when docs/script-reference.md differs from the reference the build generated.
# cmake -DGENERATED=<build>/docs/script-reference.md -DKEPT=<source>/docs/script-reference.md -P this file
if(NOT EXISTS "${GENERATED}")
  message(FATAL_ERROR "${GENERATED} is missing: build the target script_reference first")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GENERATED}" "${KEPT}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "docs/script-reference.md is stale: the registration tables changed. Regenerate it with "
                      "`cmake --build build --target update_script_reference` (build: your build folder) and "
                      "commit it.")
endif()
