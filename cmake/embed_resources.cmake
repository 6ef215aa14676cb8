# Resources of the executable: every file <folder>/<TYPE>/<NAME> becomes bytes of the program,
# found at run time by type and name (ResourceMemory), with no file read at run time.

set(TILOMAT_RESOURCE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_resource_table.cmake)

# Adds to <target> a generated source holding the files of <folder> and a table that registers
# them when the program starts. The source is made again whenever one of the files changes; a
# file added or removed is noticed by the next build, which globs the folder again.
function(tilomat_embed_resources target folder)
    file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*/*")
    set(entries "")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH entry "${folder}" "${file}")
        list(APPEND entries "${entry}")
    endforeach()
    list(SORT entries)
    # Names hold no '|' (the generator refuses them), so it carries the list through the command.
    list(JOIN entries "|" joined)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DENTRIES=${joined}"
                "-DOUTPUT=${output}" -P "${TILOMAT_RESOURCE_GENERATOR}"
        DEPENDS ${files} "${TILOMAT_RESOURCE_GENERATOR}"
        COMMENT "Embedding ${folder} into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
