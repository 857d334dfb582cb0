# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and the .deb of the seller build: the program, its desktop entry, its icon in the
# usual sizes, its AppStream metainfo, its manual page, copyright file and changelog. The simulator
# build is never packaged: it trusts the simulator's certificate and talks to .test hosts only.
include(GNUInstallDirs)

set(QUELBRIN_APP_ID "org.quelbrin.Quelbrin")
set(QUELBRIN_HOMEPAGE_URL "https://quelbrin.example/" CACHE STRING
  "Home page named in the AppStream metainfo")
set(QUELBRIN_SCREENSHOT_URL "${QUELBRIN_HOMEPAGE_URL}screenshots/lists.png" CACHE STRING
  "Web address of the screenshot named in the AppStream metainfo (docs/lists.png, published)")

set(_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(_generated "${PROJECT_BINARY_DIR}/packaging")
set(_docdir "${CMAKE_INSTALL_DATADIR}/doc/quelbrin")

# The changelog's newest entry is the release: it must name this version, and it dates the
# release in the metainfo.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "dpkg-parsechangelog reads packaging/changelog: install dpkg-dev (scripts/setup.sh does)")
endif()
foreach(_field Version Date)
  execute_process(COMMAND "${DPKG_PARSECHANGELOG}" -l "${_packaging}/changelog" -S ${_field}
    OUTPUT_VARIABLE _changelog_${_field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT _changelog_Version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is ${_changelog_Version}, the project is "
    "${PROJECT_VERSION}: add an entry for this version")
endif()
execute_process(COMMAND date -u -d "${_changelog_Date}" +%Y-%m-%d
  OUTPUT_VARIABLE QUELBRIN_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(QUELBRIN_RELEASE_VERSION "${_changelog_Version}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_packaging}/changelog")

install(TARGETS quelbrin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Relocations read-only and resolved at start, as Debian builds its programs; a link option only,
# so the objects stay those the ci build compiled.
target_link_options(quelbrin PRIVATE "LINKER:-z,relro,-z,now")
install(FILES "${_packaging}/${QUELBRIN_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${_packaging}/${QUELBRIN_APP_ID}.metainfo.xml.in"
  "${_generated}/${QUELBRIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${_generated}/${QUELBRIN_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon: the SVG itself, and PNGs rendered from it so that no size is drawn by hand.
install(FILES "${_packaging}/quelbrin.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${QUELBRIN_APP_ID}.svg")
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the icon's PNG sizes: install librsvg2-bin (scripts/setup.sh does)")
endif()
set(_icon_pngs "")
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  set(_png "${_generated}/icons/${size}x${size}/${QUELBRIN_APP_ID}.png")
  add_custom_command(OUTPUT "${_png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_generated}/icons/${size}x${size}"
    COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --output "${_png}" "${_packaging}/quelbrin.svg"
    DEPENDS "${_packaging}/quelbrin.svg"
    VERBATIM)
  list(APPEND _icon_pngs "${_png}")
  install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(quelbrin_icons ALL DEPENDS ${_icon_pngs})

# The changelog and the manual page go in gzipped; -n keeps the time stamp out, so the same
# sources make the same package.
set(_changelog_gz "${_generated}/changelog.gz")
set(_manpage_gz "${_generated}/quelbrin.1.gz")
foreach(_doc changelog quelbrin.1)
  add_custom_command(OUTPUT "${_generated}/${_doc}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${_packaging}/${_doc}" "${_generated}/${_doc}"
    COMMAND gzip -9nf "${_generated}/${_doc}"
    DEPENDS "${_packaging}/${_doc}"
    VERBATIM)
endforeach()
add_custom_target(quelbrin_docs ALL DEPENDS "${_changelog_gz}" "${_manpage_gz}")
install(FILES "${_packaging}/copyright" "${_changelog_gz}" DESTINATION "${_docdir}")
install(FILES "${_manpage_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quelbrin")
set(CPACK_PACKAGE_VENDOR "Quelbrin")
set(CPACK_PACKAGE_CONTACT "Quelbrin maintainers <maintainers@quelbrin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rate your marketplace buyers before the rating window closes")
# Debian shows the description as it is: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop tool for marketplace sellers: sign in inside its embedded\n"
  "browser, collect every sold order that still waits for you to rate the\n"
  "buyer, see how many days of the 15-day rating window are left, and open\n"
  "each order's rating page with a double-click, or rate many selected\n"
  "orders in one go. The lists are kept between starts in a local store,\n"
  "and a tray icon watches them while the window is closed.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUELBRIN_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/deb")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# Libraries come from the binary itself; what it loads at run time without linking (fonts for
# the Chinese captions and for emoji in buyers' nicks) can only be recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, fonts-noto-color-emoji")
include(CPack)
