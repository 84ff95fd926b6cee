# Product code is built as object libraries so that self-registering objects (type
# registrations, loaders, logs, sections, table-logic classes) always reach the final link.
# CMake links the objects of an object library only into its direct consumers, so
# qo_link_product() walks the dependency graph and links every library it reaches.

function(qo_subsystem_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;INCLUDES;DEPS;LIBS" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        message(FATAL_ERROR "subsystem library ${name} has no sources")
    endif()
    add_library(${name} OBJECT ${sources})
    foreach(inc IN LISTS ARG_INCLUDES)
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${inc})
    endforeach()
    foreach(dep IN LISTS ARG_DEPS)
        # usage requirements only; the objects are linked by qo_link_product
        target_link_libraries(${name} PUBLIC ${dep})
    endforeach()
    if(ARG_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    endif()
    set_property(GLOBAL PROPERTY QO_DEPS_${name} ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY QO_ALL_PRODUCTS ${name})
endfunction()

function(_qo_collect out)
    set(result "")
    foreach(lib IN LISTS ARGN)
        get_property(deps GLOBAL PROPERTY QO_DEPS_${lib})
        _qo_collect(sub ${deps})
        list(APPEND result ${lib} ${sub})
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# qo_link_product(target lib...): links the libraries and all they depend on.
function(qo_link_product target)
    _qo_collect(all ${ARGN})
    foreach(lib IN LISTS all)
        target_link_libraries(${target} PRIVATE ${lib})
    endforeach()
endfunction()
