# Run by CPack once the package's files are staged: adds the licence as Debian's copyright file,
# which belongs to the package only (`cmake --install` installs it as LICENSE).
set(docs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/deskhand")
configure_file("${CPACK_RESOURCE_FILE_LICENSE}" "${docs}/copyright" COPYONLY)
file(CHMOD "${docs}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
