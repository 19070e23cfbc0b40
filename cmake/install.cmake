# What `cmake --install` puts where (under /usr/local unless another prefix is given): the
# programs, the documents and, on Linux, the agent's desktop entry. Tests, benchmarks, fuzz
# targets and test helpers stay in the build folder; tests/install checks the list.
include(GNUInstallDirs)

install(TARGETS deskhand deskhand-mcp deskhand-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Programs that only the agent starts go to lib/deskhand: the agent finds them at ../lib/deskhand
# from its own folder, whatever the prefix.
if(TARGET deskhand-clipboard-keeper)
  install(TARGETS deskhand-clipboard-keeper RUNTIME DESTINATION lib/deskhand)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(UNIX AND NOT APPLE)
  # KWin hands restricted Wayland interfaces (fake input) to a program whose desktop entry's Exec
  # is its full path, so each program that runs the agent inside it gets an entry naming it
  # installed: deskhand, and deskhand-mcp, which serves the same agent in its own process. The
  # prefix is known only while installing (--prefix, or /usr inside the package), so the entries
  # are written then.
  foreach(program deskhand deskhand-mcp)
    if(program STREQUAL "deskhand")
      set(entry_name "Deskhand")
    else()
      set(entry_name "Deskhand MCP server")
    endif()
    install(CODE "
      set(DESKHAND_AGENT \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
      set(DESKHAND_ENTRY_NAME \"${entry_name}\")
      configure_file(\"${CMAKE_CURRENT_LIST_DIR}/deskhand.desktop.in\"
                     \"${PROJECT_BINARY_DIR}/install/${program}.desktop\" @ONLY)
      file(INSTALL \"${PROJECT_BINARY_DIR}/install/${program}.desktop\"
           DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    ")
  endforeach()
endif()
