# libFuzzer targets: every <lib>/fuzz/fuzz_<name>.cpp becomes fuzz_<name>, linked with
# the library's object code. Built only with PLC_FUZZ=ON under clang; the
# whole build is then instrumented for coverage. scripts/fuzz.sh runs them.
# Each target's corpus is <lib>/fuzz/corpus/<name>/ (the target's property
# PLC_FUZZ_CORPUS; the global PLC_FUZZ_TARGETS lists the targets); the test
# suite replays every corpus.
add_custom_target(fuzz_all)
foreach(lib interfaces logic_compiler script_compiler motion_compiler)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${lib}/fuzz/fuzz_*.cpp)
  set(libs interfaces)
  if(NOT lib STREQUAL "interfaces")
    list(PREPEND libs ${lib}_obj)
  endif()
  # The host's units a library's targets read through (its text forms).
  get_property(units GLOBAL PROPERTY ${lib}_HOST_UNITS)
  list(APPEND libs ${units})
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_link_libraries(${name} PRIVATE ${libs})
    # A fuzz target may reach a library's state through the tests' access views.
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/${lib})
    target_compile_definitions(${name} PRIVATE PLC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_target_properties(${name} PROPERTIES PLC_FUZZ_CORPUS ${CMAKE_SOURCE_DIR}/${lib}/fuzz/corpus/${name})
    set_property(GLOBAL APPEND PROPERTY PLC_FUZZ_TARGETS ${name})
    add_dependencies(fuzz_all ${name})
  endforeach()
endforeach()
