# plc_unity(TARGET DIR): the target's sources compiled a few to a unit
# (CMake's unity build), the files of one folder under DIR together, at most
# eight to a unit, so that the headers they share, and the inline functions
# and templates those define, are read, optimised and instrumented once per
# unit rather than once per file (the libraries then compile in about a third
# of the time). A file whose file-local names (an anonymous namespace's or
# static helpers, a using-directive's names) would meet another's in a unit
# is listed beside its library's plc_library call
# (SKIP_UNITY_BUILD_INCLUSION) and compiled on its own; so is a file with
# compile definitions of its own. -DPLC_UNITY=OFF compiles every file on its
# own.
option(PLC_UNITY "Compile the libraries' sources a few to a unit" ON)
function(plc_unity TARGET DIR)
  if(NOT PLC_UNITY)
    return()
  endif()
  get_target_property(srcs ${TARGET} SOURCES)
  foreach(src ${srcs})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    if(skip OR defs)
      continue()
    endif()
    file(RELATIVE_PATH rel ${DIR} ${src})
    get_filename_component(folder "${rel}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "f_${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR unit "${count_${key}} / 8")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${key}_${unit})
  endforeach()
  set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# plc_library(NAME DIR [LIBS ...])
#
# Builds NAME from every source under DIR except DIR/host and DIR/fuzz:
#   NAME_obj  an object library holding all the code; tests link it and see
#             every internal symbol;
#   NAME      the shared library, hidden visibility by default, so that only
#             what is marked as exported leaves it; it links the stand-ins'
#             shared object (interfaces_shared) where LIBS names interfaces.
# Sources are globbed, so adding a file needs no edit here.
function(plc_library NAME DIR)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "${DIR}/(host|fuzz)/")
  add_library(${NAME}_obj OBJECT ${srcs})
  target_include_directories(${NAME}_obj PUBLIC ${DIR})
  string(TOUPPER ${NAME} upper)
  target_compile_definitions(${NAME}_obj PRIVATE ${upper}_BUILDING=1)
  set_target_properties(${NAME}_obj PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  plc_unity(${NAME}_obj ${DIR})
  target_link_libraries(${NAME}_obj PUBLIC ${ARG_LIBS})
  add_library(${NAME} SHARED $<TARGET_OBJECTS:${NAME}_obj>)
  target_include_directories(${NAME} PUBLIC $<BUILD_INTERFACE:${DIR}>
                             $<INSTALL_INTERFACE:${PLC_INSTALL_INCLUDEDIR}/${NAME}>)
  # The shared library uses the stand-ins' shared object (one copy of their
  # state in a process), the build's own targets the static one.
  set(shared_libs ${ARG_LIBS})
  list(TRANSFORM shared_libs REPLACE "^interfaces$" "interfaces_shared")
  target_link_libraries(${NAME} PUBLIC ${shared_libs})
  set_target_properties(${NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON INSTALL_RPATH "$ORIGIN")
  # A program linked to a library built under the sanitizers carries their
  # run-time.
  if(PLC_SANITIZE)
    target_link_options(${NAME} INTERFACE -fsanitize=address,undefined)
  endif()
  install(TARGETS ${NAME} EXPORT PlcCompilersTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  plc_install_headers(${DIR} ${NAME})
endfunction()

# plc_install_headers(DIR NAME): the headers under DIR (not those of host/
# or fuzz/) into PREFIX/include/plc_compilers/NAME, in their folders.
function(plc_install_headers DIR NAME)
  file(GLOB_RECURSE headers RELATIVE ${DIR} CONFIGURE_DEPENDS ${DIR}/*.h)
  list(FILTER headers EXCLUDE REGEX "^(host|fuzz)/")
  foreach(h ${headers})
    get_filename_component(folder ${h} DIRECTORY)
    install(FILES ${DIR}/${h} DESTINATION ${PLC_INSTALL_INCLUDEDIR}/${NAME}/${folder})
  endforeach()
endfunction()

# plc_host(NAME LIBRARY SOURCES...): a command-line host linked to LIBRARY.
function(plc_host NAME LIBRARY)
  add_executable(${NAME} ${ARGN})
  target_link_libraries(${NAME} PRIVATE ${LIBRARY})
  target_compile_definitions(${NAME} PRIVATE PLC_VERSION="${PLC_VERSION}")
  # A host finds its library relative to itself, in the build tree and once
  # installed, through $ORIGIN entries only. The build tree links with the
  # installed run path (a second entry when the build's bin/ to lib/ differs):
  # a run path that the install rewrites ends in an empty element, which the
  # loader reads as the working folder, so that a run in a folder holding a
  # libstdc++.so.6 would load it.
  file(RELATIVE_PATH lib_from_build_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
       ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  set(rpath "$ORIGIN/${PLC_LIB_FROM_BIN}" "$ORIGIN/${lib_from_build_bin}")
  list(REMOVE_DUPLICATES rpath)
  set_target_properties(${NAME} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${rpath}")
  install(TARGETS ${NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# plc_static_host(NAME [SHARED_C]): outside the sanitizer and fuzz builds the
# host is linked statically, C++ and C runtime included (loading and binding
# the shared runtime costs as much as a small compile, and its pages a third
# of a large decompile's memory); a static program has no search path to
# rewrite when installed. SHARED_C: a host that loads a shared library at
# run time (pvrc's internet library) keeps the shared C library, with the
# C++ runtime still linked in: a library loaded into a static program brings
# a second C library whose start never ran (its threads, its resolver), and
# fails on its first use of them. Such a host is linked at a fixed address,
# so that the loader binds the C library's few functions and nothing more.
# -DPLC_STATIC_HOSTS=OFF links them as usual (memory checkers such as
# valgrind need the shared C library).
function(plc_static_host NAME)
  cmake_parse_arguments(ARG "SHARED_C" "" "" ${ARGN})
  if(PLC_STATIC_HOSTS AND NOT PLC_SANITIZE AND NOT PLC_FUZZ)
    if(ARG_SHARED_C)
      target_link_options(${NAME} PRIVATE -static-libstdc++ -static-libgcc -no-pie)
    else()
      target_link_options(${NAME} PRIVATE -static)
    endif()
    set_target_properties(${NAME} PROPERTIES INSTALL_RPATH "" BUILD_RPATH "")
  endif()
endfunction()

# plc_test(NAME DIR LIBS...): one test binary from every source under DIR.
function(plc_test NAME DIR)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${NAME} ${srcs})
  target_link_libraries(${NAME} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${NAME} PRIVATE ${DIR})
  # The tree's folders reach the tests through functions of one generated
  # file, not through definitions on every compile command, so that the
  # commands (and a compiler cache's keys) do not depend on where a tree lies.
  set(paths ${CMAKE_BINARY_DIR}/test-paths/${NAME}_paths.cpp)
  file(GENERATE OUTPUT ${paths} CONTENT
"extern \"C\" const char *plc_test_source_dir(void) { return \"${CMAKE_SOURCE_DIR}\"; }
extern \"C\" const char *plc_test_data_dir(void) { return \"${PLC_DATA_DIR}\"; }
extern \"C\" const char *plc_test_logicc(void) { return \"$<$<TARGET_EXISTS:logicc>:$<TARGET_FILE:logicc>>\"; }
")
  target_sources(${NAME} PRIVATE ${paths})
  set_source_files_properties(${paths} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(${NAME} PRIVATE
    "SHELL:-include ${CMAKE_SOURCE_DIR}/tests/test_paths.h")
  target_compile_definitions(${NAME} PRIVATE
    PLC_SOURCE_DIR=plc_test_source_dir\(\) PLC_DATA_DIR=plc_test_data_dir\(\))
  # The tests' own code is built without optimisation (the libraries they
  # test keep theirs) and with the test framework's and the standard
  # library's common headers precompiled once per binary: the two halve the
  # test tree's compile time, and nothing a test checks depends on them.
  target_compile_options(${NAME} PRIVATE -O0)
  # The tests' own code carries no fuzzer coverage (only the libraries' code
  # guides a fuzz target) and line tables alone for its debug information
  # (a sanitizer's report still names each frame's file and line).
  get_target_property(options ${NAME} COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
    set_target_properties(${NAME} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
  # (clang's flag; where debug information is asked for at all)
  target_compile_options(${NAME} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:Clang>,$<CONFIG:Debug,RelWithDebInfo>>:-gline-tables-only>)
  # The test files compiled a few to a unit: the libraries' headers and the
  # framework's templates are read and instantiated once per batch.
  set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_precompile_headers(${NAME} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <cstdint> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <set> <sstream> <string> <string_view> <vector>)
  set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # Each test's temporary files in the build tree's own folder, so that two
  # checkouts' suites running at once never share a file.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PLC_DATA_DIR=${PLC_DATA_DIR};TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/")
endfunction()

# plc_data_files(GLOB...): copies the data files matching the globs beside the
# libraries and beside the hosts, since a host that carries its library's code
# looks for them beside itself; installs them beside the installed libraries.
function(plc_data_files)
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${ARGN})
  foreach(f ${data})
    get_filename_component(n ${f} NAME)
    configure_file(${f} ${PLC_DATA_DIR}/${n} COPYONLY)
    configure_file(${f} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${n} COPYONLY)
  endforeach()
  # Installed beside the libraries; each library's data/ folder is globbed,
  # so a new data file needs no edit here.
  if(data)
    install(FILES ${data} DESTINATION ${PLC_INSTALL_DATADIR})
  endif()
endfunction()

# plc_data_file_as(FILE NAME): one data file under another name, copied and
# installed as plc_data_files does.
function(plc_data_file_as FILE NAME)
  configure_file(${FILE} ${PLC_DATA_DIR}/${NAME} COPYONLY)
  configure_file(${FILE} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${NAME} COPYONLY)
  install(FILES ${FILE} DESTINATION ${PLC_INSTALL_DATADIR} RENAME ${NAME})
endfunction()
