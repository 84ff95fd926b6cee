# Read by CTest (a test directory's include file) when the suites run one process per GoogleTest
# test suite (QO_TESTS_BY_SUITE): lists the program's tests once it is newer than the list and
# adds a CTest test per suite, named <program>:<suite>, running that suite alone; timeouts lists
# Suite=seconds for the suites with a time limit of their own.
function(qo_suite_tests_impl executable executor labels ctest_file timeouts)
    if(EXISTS "${ctest_file}" AND "${ctest_file}" IS_NEWER_THAN "${executable}")
        return()
    endif()
    execute_process(COMMAND ${executor} "${executable}" --gtest_list_tests
        TIMEOUT 120 OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    get_filename_component(program "${executable}" NAME)
    set(command "")
    foreach(part IN LISTS executor)
        if(NOT part STREQUAL "")
            string(APPEND command " [==[${part}]==]")
        endif()
    endforeach()
    string(APPEND command " [==[${executable}]==]")
    set(content "")
    if(NOT result EQUAL 0)
        # A program that cannot list its tests is one failing test, with its output.
        string(APPEND content "add_test([==[${program}:LIST]==]${command} --gtest_list_tests)\n")
    else()
        string(REPLACE "\n" ";" lines "${listing}")
        foreach(line IN LISTS lines)
            # A suite's line starts in the first column and ends in a dot (type suites add a comment).
            if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
                set(suite "${CMAKE_MATCH_1}")
                set(name "${program}:${suite}")
                string(APPEND content
                    "add_test([==[${name}]==]${command} [==[--gtest_filter=${suite}.*]==])\n")
                if(labels)
                    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES LABELS ${labels})\n")
                endif()
                foreach(entry IN LISTS timeouts)
                    if(entry MATCHES "^${suite}=([0-9]+)$")
                        string(APPEND content
                            "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${CMAKE_MATCH_1})\n")
                    endif()
                endforeach()
            endif()
        endforeach()
    endif()
    file(WRITE "${ctest_file}" "${content}")
endfunction()
