# Helpers shared by every module's CMakeLists.txt.

# Adds every folder below ROOT that holds a CMakeLists.txt, outermost first, skipping
# folders whose parent already has one (the parent decides about its children).
function(morvenkast_add_module_dirs root)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${root})
  if(NOT EXISTS ${base})
    return()
  endif()
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base})
    return()
  endif()
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS LIST_DIRECTORIES false ${base}/*/CMakeLists.txt)
  list(SORT lists)
  set(added "")
  foreach(file IN LISTS lists)
    get_filename_component(dir ${file} DIRECTORY)
    if(dir MATCHES "/node_modules(/|$)")
      continue()
    endif()
    set(covered FALSE)
    foreach(prev IN LISTS added)
      string(FIND "${dir}/" "${prev}/" pos)
      if(pos EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      add_subdirectory(${dir})
      list(APPEND added ${dir})
    endif()
  endforeach()
endfunction()

# morvenkast_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per module; its headers are included as "<module path>/<file>.h"
# from the project root.
function(morvenkast_module target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# The test programs a build leaves out because the ThreadSanitizer build (scripts/sanitize) runs
# them: on a small CI machine, building and running them twice costs minutes and checks nothing
# more.
set(MORVENKAST_SANITIZER_ONLY_TESTS "" CACHE STRING
  "Test programs left out of this build: the ThreadSanitizer build runs them")

# morvenkast_test(<target> SOURCES ... [DEPS ...] [COST <n>])
# One GoogleTest program per module; every test case becomes its own CTest test. COST: a program
# whose tests keep a processor busy for seconds each is given a cost, so that ctest, which starts
# the costliest tests first, starts them early, beside the tests that wait, and never leaves one
# running alone at the end.
function(morvenkast_test target)
  if(target IN_LIST MORVENKAST_SANITIZER_ONLY_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "COST" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  _morvenkast_discover_tests(${target} "${T_COST}")
endfunction()

# _morvenkast_discover_tests(<target> <cost or "">): every test case of the program as a CTest
# test of its own, with the cost given.
function(_morvenkast_discover_tests target cost)
  set(properties ENVIRONMENT "MORVENKAST_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(NOT cost STREQUAL "")
    list(APPEND properties COST ${cost})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# morvenkast_cups_test(<target> SOURCES ... [DEPS ...]): a GoogleTest program that runs its
# tests beside a private CUPS scheduler in a network namespace of its own (main from
# support::private_cups_test_main); where that cannot be (not root, no cupsd) it skips with 77.
function(morvenkast_cups_test target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} test_support Cups::Cups GTest::gtest GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "MORVENKAST_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# morvenkast_network_test(<target> SOURCES ... [DEPS ...]): a GoogleTest program that runs its
# tests in a network namespace of its own (main from support::private_network_test_main), where
# it may play other hosts and give a station its real ports; where no namespace can be made it
# skips with 77.
function(morvenkast_network_test target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "MORVENKAST_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# morvenkast_qt_test(<target> SOURCES ... [DEPS ...] [COST <n>]): a GoogleTest program with a
# QGuiApplication on Qt's offscreen platform and software renderer; COST as for morvenkast_test.
function(morvenkast_qt_test target)
  cmake_parse_arguments(T "" "COST" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} native_test_support test_support)
  # One variable only: gtest_discover_tests splits a list value into property name/value
  # pairs, so a second variable would never be set. The test main chooses the offscreen
  # platform and the software renderer itself.
  _morvenkast_discover_tests(${target} "${T_COST}")
endfunction()

# morvenkast_bench(<target> SOURCES ... [DEPS ...])
function(morvenkast_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# morvenkast_compile_tree_with(<dir> <option>...): adds the options to every target compiled in
# the folders below <dir> that were added from this project's top folder, except those whose
# property MORVENKAST_OPTIMISED is set: a test program that computes for many seconds in its own
# code keeps the build's flags, as the station's code does.
function(morvenkast_compile_tree_with dir)
  _morvenkast_tree_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(optimised ${target} MORVENKAST_OPTIMISED)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT optimised)
      target_compile_options(${target} PRIVATE ${ARGN})
    endif()
  endforeach()
endfunction()

# _morvenkast_tree_targets(<dir> <out>): every target of the folders below <dir> that were added
# from this project's top folder.
function(_morvenkast_tree_targets dir out)
  get_property(subdirs DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  set(pending "")
  foreach(sub IN LISTS subdirs)
    string(FIND "${sub}/" "${dir}/" pos)
    if(pos EQUAL 0)
      list(APPEND pending ${sub})
    endif()
  endforeach()
  set(found "")
  while(pending)
    list(POP_FRONT pending current)
    get_property(children DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _morvenkast_compiles_with_qt(<target> <out>): whether the target compiles with Qt's headers,
# that is whether a Qt target is among its link libraries or the public ones of theirs.
function(_morvenkast_compiles_with_qt target out)
  set(pending ${target})
  set(seen "")
  set(first TRUE)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    # The target's own link libraries count in full; a dependency's only as far as it passes
    # them on to what links it.
    set(links "")
    if(first)
      get_target_property(links ${current} LINK_LIBRARIES)
      set(first FALSE)
    endif()
    get_target_property(public ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links public)
      if(link AND NOT link MATCHES "^\\$<LINK_ONLY:" AND NOT link MATCHES "-NOTFOUND$")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# morvenkast_share_headers(<dir> <plain> <qt> [LINKING <regex>]): the programs and static
# libraries below <dir> (those whose link libraries match <regex>, where one is given) parse the
# large headers they all include once, from the header that the target <plain> compiled ahead, or
# <qt> for those compiled with Qt, instead of once per file batch. A target whose flags differ
# from the header's still builds: the compiler then reads the header itself. The targets marked
# MORVENKAST_OPTIMISED are left out: g++ takes no header compiled at another optimisation level
# (__OPTIMIZE__ and __NO_INLINE__ differ) and warns for each file, and the few such targets read
# the headers themselves in less time than a second, optimised header would take to compile.
function(morvenkast_share_headers dir plain qt)
  cmake_parse_arguments(PARSE_ARGV 3 S "" "LINKING" "")
  _morvenkast_tree_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(optimised ${target} MORVENKAST_OPTIMISED)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR target STREQUAL plain
       OR target STREQUAL qt OR optimised)
      continue()
    endif()
    if(S_LINKING)
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links MATCHES "${S_LINKING}")
        continue()
      endif()
    endif()
    _morvenkast_compiles_with_qt(${target} with_qt)
    if(with_qt AND TARGET ${qt})
      target_precompile_headers(${target} REUSE_FROM ${qt})
    elseif(NOT with_qt AND TARGET ${plain})
      target_precompile_headers(${target} REUSE_FROM ${plain})
    endif()
  endforeach()
endfunction()

# morvenkast_headers_target(<name> <header> [<link library>...]): an object library that compiles
# <header> ahead, with the macros and flags the link libraries give, for morvenkast_share_headers.
function(morvenkast_headers_target name header)
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "")
  endif()
  add_library(${name} OBJECT ${empty})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()

# morvenkast_batch_files(<dir> <size>): compiles the files of each target below <dir> in
# batches of <size> (0: one batch a target), as CMake's unity build does, but each batch includes
# its files by their paths relative to it rather than from the root of the file system. A build
# folder at the same place in another checkout (the README's release road test builds in a copy)
# then compiles batches of the same text, which the compiler cache finds by their text and the
# headers they read; with the absolute paths of CMake's own batches it preprocessed every batch
# again to find it. A target that keeps its files apart (UNITY_BUILD OFF), or has one file, is
# left as it is.
function(morvenkast_batch_files dir size)
  _morvenkast_tree_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity OR
       NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE
                 OUTPUT_VARIABLE path)
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT skip)
        list(APPEND files ${path})
      endif()
    endforeach()
    list(LENGTH files count)
    if(count LESS 2)
      continue()
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(batch_dir ${binary_dir}/CMakeFiles/${target}.dir/Batches)
    set(batches "")
    set(text "")
    set(in_batch 0)
    set(done 0)
    foreach(path IN LISTS files)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${batch_dir} OUTPUT_VARIABLE relative)
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR in_batch "${in_batch} + 1")
      math(EXPR done "${done} + 1")
      if((size GREATER 0 AND in_batch EQUAL size) OR done EQUAL count)
        list(LENGTH batches index)
        list(APPEND batches ${batch_dir}/batch_${index}.cxx)
        file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cxx CONTENT "${text}")
        set(text "")
        set(in_batch 0)
      endif()
    endforeach()
    # The files stay the target's, so Qt's code generators still read them and their headers.
    set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
  endforeach()
endfunction()
