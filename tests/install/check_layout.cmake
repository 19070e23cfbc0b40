# Installs BUILD_DIR into PREFIX and checks that exactly the expected files arrive, that the
# desktop entries start the installed programs, and that the installed MCP server reports VERSION.
# cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -P check_layout.cmake
cmake_minimum_required(VERSION 3.20)

set(expected bin/deskhand bin/deskhand-mcp bin/deskhand-sim share/doc/deskhand/LICENSE
             share/doc/deskhand/README.md)
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND expected share/applications/deskhand.desktop share/applications/deskhand-mcp.desktop
       lib/deskhand/deskhand-clipboard-keeper)
endif()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  list(JOIN installed "\n  " got)
  list(JOIN expected "\n  " want)
  message(FATAL_ERROR "installed:\n  ${got}\nexpected:\n  ${want}")
endif()

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  # KWin grants fake input to the program an entry's Exec names: one entry for each program.
  foreach(program deskhand deskhand-mcp)
    file(STRINGS ${PREFIX}/share/applications/${program}.desktop entry)
    foreach(line "Exec=${PREFIX}/bin/${program}" "NoDisplay=true"
            "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input")
      if(NOT line IN_LIST entry)
        message(FATAL_ERROR "the desktop entry of ${program} lacks ${line}:\n${entry}")
      endif()
    endforeach()
  endforeach()
endif()

set(request ${PREFIX}-initialize.jsonl)
file(WRITE ${request} [[{"jsonrpc":"2.0","id":1,"method":"initialize","params":]]
     [[{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"check"}}}]] "\n")
execute_process(COMMAND ${PREFIX}/bin/deskhand-mcp INPUT_FILE ${request}
                OUTPUT_VARIABLE answer RESULT_VARIABLE status)
string(JSON reported ERROR_VARIABLE error GET "${answer}" result serverInfo version)
if(NOT status EQUAL 0 OR NOT "${reported}" STREQUAL "${VERSION}")
  message(FATAL_ERROR "the installed deskhand-mcp (status ${status}) answered: ${answer}")
endif()
