# A release key whose secret half lies in the source tree (such as the tests' key) would let
# anyone with the sources sign packages the station installs: configuring with it stops here,
# before anything is looked for or built.
if(NOT "${MORVENKAST_UPDATE_PUBLIC_KEY}" STREQUAL "")
  find_program(MORVENKAST_PYTHON3 NAMES python3 REQUIRED)
  execute_process(
    COMMAND ${MORVENKAST_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/tree_keys.py ${PROJECT_SOURCE_DIR}
            ${MORVENKAST_UPDATE_PUBLIC_KEY}
    RESULT_VARIABLE tree_key_result
    OUTPUT_VARIABLE tree_key_message
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT tree_key_result EQUAL 0)
    message(FATAL_ERROR "${tree_key_message}")
  endif()
endif()
