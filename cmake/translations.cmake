# The program's translations: translations/<program>_<language>.ts, written by lupdate from the
# sources (the update_translations target) and turned into a .qm by lrelease for the window
# program, and into a C++ table for tilomat-cli, which links no Qt.
find_program(TILOMAT_LUPDATE lupdate HINTS /usr/lib/qt6/bin NO_DEFAULT_PATH REQUIRED)
find_program(TILOMAT_LRELEASE lrelease HINTS /usr/lib/qt6/bin NO_DEFAULT_PATH REQUIRED)

set(TILOMAT_ENGLISH_TS ${PROJECT_SOURCE_DIR}/translations/tilomat_en.ts)

# The rules that make the two forms live beside the targets that use them, as CMake wants.
function(tilomat_english_qm out)
    add_custom_command(OUTPUT ${out}
        COMMAND ${TILOMAT_LRELEASE} -silent ${TILOMAT_ENGLISH_TS} -qm ${out}
        DEPENDS ${TILOMAT_ENGLISH_TS}
        COMMENT "lrelease tilomat_en.ts")
endfunction()

function(tilomat_english_table out)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DTS=${TILOMAT_ENGLISH_TS} -DOUT=${out}
                -P ${PROJECT_SOURCE_DIR}/cmake/ts_table.cmake
        DEPENDS ${TILOMAT_ENGLISH_TS} ${PROJECT_SOURCE_DIR}/cmake/ts_table.cmake
        COMMENT "English texts for tilomat-cli")
endfunction()

# Every text marked in the sources (Text::ru, Text::tr, QT_TRANSLATE_NOOP("Text", ...)) into the
# .ts: new ones come in unfinished, texts no longer used go.
add_custom_target(update_translations
    COMMAND ${TILOMAT_LUPDATE} -tr-function-alias tr+=ru -locations none -no-obsolete
            ${PROJECT_SOURCE_DIR}/src -ts ${TILOMAT_ENGLISH_TS}
            -source-language ru -target-language en
    VERBATIM)
