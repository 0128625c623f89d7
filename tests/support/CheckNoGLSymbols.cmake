# Fails when the static library LIBRARY has an undefined reference to a GL,
# GLX or OSMesa function.
execute_process(COMMAND nm -u --format=just-symbols ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)(gl|glX|OSMesa)[A-Z][A-Za-z0-9_]*" found "${symbols}")
if(found)
  string(REPLACE "\n" " " found "${found}")
  message(FATAL_ERROR "vexplo_core refers to GL symbols:${found}")
endif()
message(STATUS "no GL symbols referred to")
