# One library per area: static, or shared in the sanitizer build
# (MIRVAK_AREA_LIBRARY_TYPE, CMakeLists.txt). An area links only the areas it names as
# DEPENDS (and, through them, what those link), and a build step checks
# every `#include "Mirvak…"` of the area's files against the folders of
# those areas, so an include that reaches upward fails the build even when
# it needs nothing at link time (an inline function, a type).

set(MIRVAK_CHECK_LAYERS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake")

# mirvak_area(<target> FOLDER <source folder> [DEPENDS <area targets>...]
#             [LIBRARIES <other targets>...])
# Builds the .cpp files under FOLDER (recursively) into <target>.
function(mirvak_area target)
    cmake_parse_arguments(AREA "" "FOLDER" "DEPENDS;LIBRARIES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/${AREA_FOLDER}/*.cpp")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/${AREA_FOLDER}/*.h")
    if(sources)
        add_library(${target} ${MIRVAK_AREA_LIBRARY_TYPE} ${sources})
        set(scope PUBLIC)
    else()
        # An area whose code is only headers so far.
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} ${scope} ${AREA_DEPENDS} ${AREA_LIBRARIES})
    if(sources)
        mirvak_warnings(${target})
    endif()

    # The folders this area may include from: its own and those of every
    # area below it.
    set(allowed "${AREA_FOLDER}/")
    foreach(dep IN LISTS AREA_DEPENDS)
        get_property(dep_allowed GLOBAL PROPERTY MIRVAK_AREA_ALLOWED_${dep})
        if(NOT dep_allowed)
            message(FATAL_ERROR "Area ${target} depends on ${dep}, which is not an area defined before it")
        endif()
        list(APPEND allowed ${dep_allowed})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY MIRVAK_AREA_ALLOWED_${target} "${allowed}")
    set_property(GLOBAL PROPERTY MIRVAK_AREA_FOLDER_${target} "${AREA_FOLDER}")
    set_property(GLOBAL APPEND PROPERTY MIRVAK_AREAS ${target})

    mirvak_check_layers(${target} ${target} "${allowed}" "" ${sources} ${headers})
endfunction()

# mirvak_check_layers(<name> <target> <allowed prefixes> <denied prefixes> <files>...)
# Adds a build step, run before <target> compiles, that fails when one of
# the files includes a project header outside the allowed folders.
function(mirvak_check_layers name target allowed denied)
    set(files ${ARGN})
    if(NOT files)
        return()
    endif()
    # Lists travel to the script joined by "|": a ";" would split the
    # command's argument.
    string(REPLACE ";" "|" allowed "${allowed}")
    string(REPLACE ";" "|" denied "${denied}")
    set(list_file "${CMAKE_BINARY_DIR}/layers/${name}.files")
    set(stamp "${CMAKE_BINARY_DIR}/layers/${name}.checked")
    string(REPLACE ";" "\n" file_lines "${files}")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${file_lines}\n")
    add_custom_command(
        OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}"
            "-DNAME=${name}"
            "-DFILES=${list_file}"
            "-DALLOWED=${allowed}"
            "-DDENIED=${denied}"
            "-DROOT=${PROJECT_SOURCE_DIR}"
            "-DSTAMP=${stamp}"
            -P "${MIRVAK_CHECK_LAYERS_SCRIPT}"
        DEPENDS ${files} "${list_file}" "${MIRVAK_CHECK_LAYERS_SCRIPT}"
        COMMENT "Checking the includes of ${name} against the layers"
        VERBATIM)
    add_custom_target(${name}_layers DEPENDS "${stamp}")
    add_dependencies(${target} ${name}_layers)
endfunction()

# The area a folder of the source tree belongs to (the area whose folder is
# the longest prefix of it), or an empty text.
function(mirvak_area_of folder out)
    get_property(areas GLOBAL PROPERTY MIRVAK_AREAS)
    set(best "")
    set(best_length 0)
    foreach(area IN LISTS areas)
        get_property(area_folder GLOBAL PROPERTY MIRVAK_AREA_FOLDER_${area})
        string(LENGTH "${area_folder}" length)
        if((folder STREQUAL area_folder OR folder MATCHES "^${area_folder}/")
           AND length GREATER best_length)
            set(best "${area}")
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()
