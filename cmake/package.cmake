# The Debian package: everything the install rules put under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilomat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tilomat")
set(CPACK_PACKAGE_CONTACT "Tilomat maintainers <maintainers@tilomat.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a picture into a seamlessly tileable background")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tilomat makes a 24-bit BMP tile from a BMP, AVI or metafile picture: the tile's edges "
       "are cross-faded with the opposite margins of the source, so that copies laid edge to "
       "edge show no seam. It comes as a window program, tilomat, and a command-line tool, "
       "tilomat-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link are found by dpkg-shlibdeps. Those loaded later are named
# here: the FFmpeg libraries, libjpeg-turbo and libpng, taken when a source needs them,
# libdeflate and zlib, taken when a PNG tile is written, Qt's platform plugins, and Qt's own
# Russian texts for its dialogs' buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tilomat_runtime_packages)
foreach(library IN ITEMS avformat avcodec swscale avutil)
    string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${library}_VERSION}")
    list(APPEND tilomat_runtime_packages "lib${library}${major}")
endforeach()
list(APPEND tilomat_runtime_packages libjpeg62-turbo libpng16-16 libdeflate0 zlib1g
     qt6-qpa-plugins qt6-translations-l10n)
list(JOIN tilomat_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
