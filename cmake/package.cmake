# The Debian package: `cpack -G DEB` in the build folder (scripts/package) makes
# deskhand_VERSION_ARCH.deb of what the install rules install, under /usr.
set(CPACK_PACKAGE_NAME deskhand)
set(CPACK_PACKAGE_VENDOR "The Deskhand developers")
set(CPACK_PACKAGE_CONTACT "The Deskhand developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop-automation agent for AI assistants, over JSON lines or MCP")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Deskhand lets an AI assistant list and open applications, read their user interfaces "
       "through the accessibility API (AT-SPI2) and act on them: menus, presses, mouse, keys and "
       "typing. deskhand speaks JSON lines on standard input and output, deskhand-mcp serves the "
       "same commands as Model Context Protocol tools, and deskhand-sim runs the agent over a "
       "simulated desktop for testing assistants.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the binaries link, as dpkg-shlibdeps finds them; never listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian keeps each package's licence in /usr/share/doc/PACKAGE/copyright.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_copyright.cmake)

include(CPack)
