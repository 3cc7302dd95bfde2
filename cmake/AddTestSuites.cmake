# Run after a test program is built: lists its tests and writes a CTest file with one test per suite
# (one process runs the suite's tests in turn, as a plain run of the program would), named
# PROGRAM.SUITE. A process of the sanitized libraries spends about a second loading and leaving; a
# process per test spent more on that than on most tests.
#   -D PROGRAM=<test program> -D OUTPUT=<CTest file to write> -D ENVIRONMENT=<the tests' environment>
#   -D WORKDIR=<the tests' working folder>
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
get_filename_component(name "${PROGRAM}" NAME)
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot (a comment may follow: "  # ...").
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "_" shown "${suite}")
    string(APPEND script
           "add_test([==[${name}.${shown}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${name}.${shown}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
           " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
file(WRITE "${OUTPUT}" "${script}")
