# The Debian package, built by ./package.sh (cpack -G DEB): the program in
# /usr/bin, its files in /usr/share/corvantle-lumbrel, the desktop entry,
# the icons and the AppStream file. The libraries it links are turned into
# dependencies by dpkg-shlibdeps; what it loads at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvantle-lumbrel)
set(CPACK_PACKAGE_VERSION ${LUMBREL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Corvantle)
set(CPACK_PACKAGE_CONTACT "Corvantle <lumbrel@corvantle.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF reader and filer")
set(CPACK_PACKAGE_DESCRIPTION "Corvantle Lumbrel shows a PDF as one continuous column of pages.
Typed notes, date stamps, signatures and shapes are burned into a saved
copy, which is filed in one click into one of a few favourite folders.
It also prints.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMBREL_WEBSITE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins (X11, Wayland) and the fonts notes are drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# xdg-utils answers whether the program is the default PDF app; the fonts
# stand in for Arial and Calibri; libcups, loaded when the program first
# prints, sends PDF to the queues that take it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, fonts-liberation2, fonts-crosextra-carlito, libcups2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
