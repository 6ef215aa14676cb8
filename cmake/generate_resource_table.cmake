# Script mode: writes OUTPUT, a C++ source holding the bytes of each FOLDER/TYPE/NAME in ENTRIES
# and one static EmbeddedResourceTable over them.

string(REPLACE "|" ";" ENTRIES "${ENTRIES}")
string(REPEAT "." 80 row_of_16_bytes)
set(arrays "")
set(rows "")
set(index 0)
foreach(entry IN LISTS ENTRIES)
    if(NOT entry MATCHES "^([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)$")
        message(FATAL_ERROR "resource ${entry}: type and name take letters, digits, _ . - only")
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    file(READ "${FOLDER}/${entry}" hex HEX)
    if(hex STREQUAL "")
        string(APPEND rows "    {\"${type}\", \"${name}\", nullptr, 0},\n")
    else()
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "(${row_of_16_bytes})" "\\1\n    " bytes "${bytes}")
        # Writable like any memory object's bytes, so that a write through a lock cannot fault;
        # aligned, so that readers may view a header in place.
        string(APPEND arrays "alignas(16) uint8_t kData${index}[] = {\n    ${bytes}\n};\n\n")
        string(APPEND rows
               "    {\"${type}\", \"${name}\", kData${index}, static_cast<int32_t>(sizeof kData${index})},\n")
    endif()
    math(EXPR index "${index} + 1")
endforeach()

set(text "// Generated from ${FOLDER} by generate_resource_table.cmake; do not edit.\n")
if(NOT rows STREQUAL "")
    string(APPEND text "#include \"streams/embedded_resources.h\"\n\nnamespace {\n\n"
           "using tilomat::EmbeddedResource;\n\n${arrays}"
           "const EmbeddedResource kEntries[] = {\n${rows}};\n\n"
           "const tilomat::EmbeddedResourceTable kTable(kEntries);\n\n}  // namespace\n")
endif()
file(WRITE "${OUTPUT}" "${text}")
