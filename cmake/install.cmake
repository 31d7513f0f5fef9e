# What `cmake --install` adds to the programs' own rules (ui/, tools/), and the Debian package
# that scripts/package.sh makes of it with CPack.

# bin holds relative links, so the programs resolve to lib/mixora and find their files there.
install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bin}\")
    foreach(program mixora mixora-cli qzr-sim)
        message(STATUS \"Installing: \${bin}/\${program} -> ../${MIXORA_INSTALL_DIR}/\${program}\")
        file(CREATE_LINK ../${MIXORA_INSTALL_DIR}/\${program} \"\${bin}/\${program}\" SYMBOLIC)
    endforeach()
")

install(FILES ${PROJECT_SOURCE_DIR}/resources/mixora.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/mixora.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/mixora-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME mixora.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mixora)
set(CPACK_PACKAGE_VENDOR "Mixora Systems")
set(CPACK_PACKAGE_CONTACT "Mixora Systems <support@mixora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the QZR4850 weighing and dosing controller")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Prepares the activities, recipes and parameters of the QZR4850 on a PC,
 keeps them in SQLite data-set files and reads and writes them over a serial line with Modbus RTU.
 Includes mixora-cli for backups and comparisons from a terminal and the simulated instrument qzr-sim.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
