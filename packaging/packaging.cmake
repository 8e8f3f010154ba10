# Installing and the Debian package (cmake --build build --target package).
#
# The programs load their plugins and help pages from their own folder, so
# programs, plugins and help go together into PREFIX/lib/pharmacy; PREFIX/bin
# holds relative links to the programs. The INSTALLED file tells the programs
# that their folder is not the shop's: the shop's files go to the shop folder.

set(PHARMACY_PROGRAM_DIR lib/pharmacy)
set(PHARMACY_PROGRAMS cash backdesk makedemo)
if(TARGET storecopy)
  list(APPEND PHARMACY_PROGRAMS storecopy)
endif()

install(TARGETS ${PHARMACY_PROGRAMS} RUNTIME DESTINATION ${PHARMACY_PROGRAM_DIR})
install(TARGETS printC MDP LIBRARY DESTINATION ${PHARMACY_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION ${PHARMACY_PROGRAM_DIR}/help)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/INSTALLED DESTINATION ${PHARMACY_PROGRAM_DIR})

set(_links ${CMAKE_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${_links})
foreach(p ${PHARMACY_PROGRAMS})
  file(CREATE_LINK ../${PHARMACY_PROGRAM_DIR}/${p} ${_links}/${p} SYMBOLIC)
  install(FILES ${_links}/${p} DESTINATION bin)
endforeach()

install(FILES ${CMAKE_CURRENT_LIST_DIR}/pharmacy-cash.desktop ${CMAKE_CURRENT_LIST_DIR}/pharmacy-backdesk.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/pharmacy-cash.svg ${CMAKE_CURRENT_LIST_DIR}/icons/pharmacy-backdesk.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/pharmacy)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pharmacy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "禾青药店收银系统")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pharmacy cash register and back office (禾青药店收银系统)")
set(CPACK_PACKAGE_DESCRIPTION
    "Two desktop programs for one retail pharmacy sharing one store: the keyboard-driven\n"
    "cash register (收银系统) and the back office (后台管理) for goods, stock, statistics,\n"
    "members, operators and backups. All text is Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pharmacy developers <pharmacy@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link are found by dpkg-shlibdeps; the ones Qt loads
# at run time are named here: the store drivers, Qt's Chinese translations
# and a font with Chinese characters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-noto-cjk")
include(CPack)

# The package as a shop gets it: built, unpacked into a temporary root and
# started from there with a new shop folder.
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  add_test(NAME package COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test-package.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package PROPERTIES TIMEOUT 600)
endif()
