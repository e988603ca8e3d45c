# Small helpers so that every piece declares its libraries, programs and tests the same way.

find_package(Threads REQUIRED)

# g++ 12 pairs the class-specific operator new and delete of coroutine frames wrongly when it
# inlines a coroutine into another, and reports a mismatch that is not there.
set(HALVANE_WARNINGS -Wall -Wextra -Werror -Wno-mismatched-new-delete)
if(HALVANE_SANITIZE)
  # g++ 12 reports uninitialised reads inside libstdc++ (std::regex, std::function) that only the
  # sanitizer's instrumentation makes it believe in.
  list(APPEND HALVANE_WARNINGS -Wno-maybe-uninitialized)
endif()

# halvane_warnings(<target>): our own code builds warning-free.
function(halvane_warnings target)
  target_compile_options(${target} PRIVATE ${HALVANE_WARNINGS})
endfunction()

# halvane_test(<name> SOURCES ... [LIBS ...] [DEFINES ...] [LABELS ...] [TIMEOUT seconds]
#              [HOSTS "<hosts file lines>"])
# One GoogleTest executable registered with CTest as one test; label "netns" marks tests that need
# root and make their own network namespaces. A test that looks up names gives HOSTS: it then runs
# in namespaces of its own where those lines are the whole hosts file and no resolver is reachable.
function(halvane_test name)
  if(HALVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT;HOSTS" "SOURCES;LIBS;DEFINES;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  halvane_warnings(${name})
  if(T_HOSTS)
    set(hosts_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.hosts)
    file(WRITE ${hosts_file} "${T_HOSTS}\n")
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/with_hosts_file.sh ${hosts_file} $<TARGET_FILE:${name}>)
    list(APPEND T_LABELS netns)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# halvane_fuzzer(<name> SOURCES ... CORPUS <dir> [DICT <file>] [LIBS ...] [OPTIONS <libFuzzer flag> ...]):
# a libFuzzer target, built only in the fuzz build; scripts/fuzz runs it from a copy of its seed
# corpus, with its dictionary and its own flags after the ones common to every fuzzer.
function(halvane_fuzzer name)
  if(NOT HALVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS;OPTIONS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  if(F_DICT)
    list(PREPEND F_OPTIONS -dict=${F_DICT})
  endif()
  string(JOIN " " line "$<TARGET_FILE:${name}>" ${F_CORPUS} ${F_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY HALVANE_FUZZERS ${name})
  set_property(GLOBAL APPEND PROPERTY HALVANE_FUZZ_LINES "${line}")
endfunction()
