# What `cmake --install` puts where, for the Debian package (scripts/package) and for
# any system-wide install: prefixes are relative, so /usr or /usr/local both work.
#   lib/lv2/Tovalin.lv2        the LV2 bundle (hosts search /usr/lib/lv2)
#   lib/vst3/Tovalin.vst3      the VST3 bundle (hosts search /usr/lib/vst3)
#   lib/vst/Tovalin.so         the VST 2.4-compatible plug-in (hosts search /usr/lib/vst)
#   bin/tovalin-app            the standalone program, with its menu entry and icons
#   share/doc/tovalin          the copyright file and the manual
# Everything is in the component "tovalin"; nothing of the tests or tools is installed.
include(GNUInstallDirs)
set(TOVALIN_COMPONENT COMPONENT tovalin)

install(DIRECTORY ${TOVALIN_PLUGIN_LV2} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS ${TOVALIN_COMPONENT})
install(DIRECTORY ${TOVALIN_PLUGIN_VST3} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS ${TOVALIN_COMPONENT})
install(PROGRAMS ${TOVALIN_PLUGIN_VST2} DESTINATION lib/vst RENAME Tovalin.so ${TOVALIN_COMPONENT})
install(TARGETS tovalin-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${TOVALIN_COMPONENT})

# The menu entry names the program by name: the system's bin folder is on every PATH.
set(TOVALIN_APP tovalin-app)
set(TOVALIN_DESKTOP_FILE ${PROJECT_BINARY_DIR}/packaging/tovalin.desktop)
configure_file(${PROJECT_SOURCE_DIR}/standalone/tovalin.desktop.in ${TOVALIN_DESKTOP_FILE} @ONLY)
install(FILES ${TOVALIN_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications ${TOVALIN_COMPONENT})
foreach(size 48 128 256)
  install(FILES ${PROJECT_BINARY_DIR}/standalone/icons/${size}/tovalin.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps ${TOVALIN_COMPONENT})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovalin
  ${TOVALIN_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/docs/manual.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovalin
  ${TOVALIN_COMPONENT})
