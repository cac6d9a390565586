# Installation (`cmake --install`) and the Debian package (`cpack`, the `package` target).
#
# Layout under any prefix:
#   lib/tarnel/tarnel            the program; its base is this path, so the engine and the command file are
#   lib/tarnel/tarnel.lay        found beside it (program base + ".lay", + ".cmd") without any search path
#   lib/tarnel/tarnel-help       a link to share/tarnel/help (program base + "-help")
#   bin/tarnel                   a relative link to lib/tarnel/tarnel (/proc/self/exe resolves it)
#   bin/tarnel-remote
#   share/tarnel/help/           help pages, English at the top, German in de/
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1, share/doc/tarnel

set(TARNEL_RESOURCES ${CMAKE_SOURCE_DIR}/resources)
set(TARNEL_PRIVATE_DIR lib/tarnel)

install(TARGETS tarnel RUNTIME DESTINATION ${TARNEL_PRIVATE_DIR})
install(TARGETS tarnel-layer LIBRARY DESTINATION ${TARNEL_PRIVATE_DIR})
install(TARGETS tarnel-remote RUNTIME DESTINATION bin)

install(DIRECTORY ${TARNEL_RESOURCES}/help/ DESTINATION share/tarnel/help)
install(DIRECTORY ${TARNEL_RESOURCES}/icons/hicolor DESTINATION share/icons)
install(FILES ${TARNEL_RESOURCES}/desktop/vornak-tarnel.desktop DESTINATION share/applications)
install(FILES ${TARNEL_RESOURCES}/desktop/org.tarnel.tarnel.metainfo.xml DESTINATION share/metainfo)

# Relative links, so the tree works under any prefix and inside the package.
install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(MAKE_DIRECTORY "${root}/bin")
    file(CREATE_LINK ../lib/tarnel/tarnel "${root}/bin/tarnel" SYMBOLIC)
    file(CREATE_LINK ../../share/tarnel/help "${root}/lib/tarnel/tarnel-help" SYMBOLIC)
]])

# Manual pages and the Debian changelog are installed compressed, as Debian wants them.
set(tarnel_gz_dir ${CMAKE_BINARY_DIR}/install-gz)
configure_file(${TARNEL_RESOURCES}/debian/changelog.in ${tarnel_gz_dir}/changelog @ONLY)
set(tarnel_gz_files)
foreach(source ${TARNEL_RESOURCES}/man/tarnel.1 ${TARNEL_RESOURCES}/man/tarnel-remote.1 ${tarnel_gz_dir}/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${tarnel_gz_dir}/${name}.gz
                       COMMAND gzip -9nc ${source} > ${tarnel_gz_dir}/${name}.gz
                       DEPENDS ${source} VERBATIM)
    list(APPEND tarnel_gz_files ${tarnel_gz_dir}/${name}.gz)
endforeach()
add_custom_target(tarnel-install-gz ALL DEPENDS ${tarnel_gz_files})
install(FILES ${tarnel_gz_dir}/tarnel.1.gz ${tarnel_gz_dir}/tarnel-remote.1.gz DESTINATION share/man/man1)
install(FILES ${tarnel_gz_dir}/changelog.gz ${TARNEL_RESOURCES}/debian/copyright DESTINATION share/doc/tarnel)

# The program in the build folder finds the help pages the same way as the installed one.
file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(CREATE_LINK ${TARNEL_RESOURCES}/help ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/tarnel-help SYMBOLIC)

# The Debian package: `cpack` (or the `package` target) in a configured build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "The Tarnel developers")
set(CPACK_PACKAGE_CONTACT "The Tarnel developers <developers@tarnel.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player for large collections, parties and kiosks")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarnel.org/)
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnel plays local music files, tracker and MIDI modules, audio CD tracks
and internet radio through its own sound engine. It keeps a playlist of up
to millions of songs grouped under folder rows, moves between songs with
timed crossfades, runs timers, follows folders and removable drives, can be
locked down in kiosk mode and remote-controlled by other programs.")
# Library dependencies come from dpkg-shlibdeps; the X11 platform plugin is only recommended by Qt, but
# the player cannot show a window without it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The engine mixes at 44.1 kHz: ALSA's plug layer converts for a device that runs at another rate (dmix's
# default is 48 kHz), with the speex converter of libasound2-plugins where it is installed, else linearly.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "pulseaudio | pipewire-pulse, timgm6mb-soundfont, xdg-utils, libasound2-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
