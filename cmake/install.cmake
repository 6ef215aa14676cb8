# What `cmake --install` puts where, and the Debian package made of it (scripts/package).
# Included at the end of the top-level CMakeLists.txt, once every target exists.
include(GNUInstallDirs)

install(TARGETS tilomat-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages of tilomat-cli, compressed as Debian keeps them: English, and Russian where
# man looks for a Russian reader's.
add_custom_target(tilomat_manual ALL)
foreach(page IN ITEMS tilomat-cli.1 tilomat-cli.ru.1)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${PROJECT_BINARY_DIR}/packaging/${page}
                   @ONLY)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/packaging/${page}.gz
        COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/packaging/${page}
        DEPENDS ${PROJECT_BINARY_DIR}/packaging/${page}
        COMMENT "Compressing the manual page ${page}")
    target_sources(tilomat_manual PRIVATE ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/tilomat-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/tilomat-cli.ru.1.gz RENAME tilomat-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The window program, its menu entry and its icon (icon 104, at every size drawn).
install(TARGETS tilomat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tilomat.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
file(GLOB tilomat_icons ${PROJECT_SOURCE_DIR}/resources/ICONS/104_*)
foreach(icon IN LISTS tilomat_icons)
    string(REGEX REPLACE ".*_" "" size ${icon})
    install(FILES ${icon} RENAME tilomat.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
