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
    if(QO_SHARED_ENGINE)
        # objects of the shared qo_engine (the programs and test libraries keep the
        # compiler's default, so that they share one precompiled header)
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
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
    if(QO_SHARED_ENGINE)
        # one copy of every product object, in qo_engine (see qo_engine_library)
        target_link_libraries(${target} PRIVATE qo_engine)
        return()
    endif()
    _qo_collect(all ${ARGN})
    foreach(lib IN LISTS all)
        target_link_libraries(${target} PRIVATE ${lib})
    endforeach()
endfunction()

# qo_engine_library(): with QO_SHARED_ENGINE, every product object goes into one shared
# library that the programs link, instead of a copy in each program. A sanitizer build of the
# whole engine is a few hundred megabytes; a hundred test and benchmark programs each holding
# a copy do not fit on a build machine's disk.
function(qo_engine_library)
    if(NOT QO_SHARED_ENGINE)
        return()
    endif()
    get_property(all GLOBAL PROPERTY QO_ALL_PRODUCTS)
    add_library(qo_engine SHARED)
    # PUBLIC: consumers take the products' usage requirements; the objects themselves go into
    # the target that links an object library directly, and that is this library alone.
    target_link_libraries(qo_engine PUBLIC ${all})
endfunction()
