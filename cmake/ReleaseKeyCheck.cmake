# A key whose secret half lies in the source tree (such as the tests' key) would let anyone
# with the sources sign packages the station installs: configuring with it stops here, before
# anything is looked for or built. Every key option of every program is checked, the ones
# named here and any other MORVENKAST_*KEY option given; each is compared by the key it
# decodes to, not by its text.
set(morvenkast_key_options MORVENKAST_UPDATE_PUBLIC_KEY MORVENKAST_WEBVIEW_UPDATE_PUBKEY)
get_cmake_property(morvenkast_defined VARIABLES)
foreach(name IN LISTS morvenkast_defined)
  if(name MATCHES "^MORVENKAST_.*(KEY|PUBKEY)$")
    list(APPEND morvenkast_key_options ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES morvenkast_key_options)

set(morvenkast_key_arguments)
foreach(name IN LISTS morvenkast_key_options)
  if(NOT "${${name}}" STREQUAL "")
    list(APPEND morvenkast_key_arguments "${name}=${${name}}")
  endif()
endforeach()

if(morvenkast_key_arguments)
  # The system's interpreter before one on PATH: a version manager's shim there (pyenv's) runs
  # shell scripts before every start, ten times the check's own time, and the key tests run
  # the check over a hundred times.
  find_program(MORVENKAST_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
  execute_process(
    COMMAND ${MORVENKAST_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/tree_keys.py ${PROJECT_SOURCE_DIR}
            ${morvenkast_key_arguments}
    RESULT_VARIABLE tree_key_result
    OUTPUT_VARIABLE tree_key_message
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT tree_key_result EQUAL 0)
    message(FATAL_ERROR "${tree_key_message}")
  endif()
endif()
