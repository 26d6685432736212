# CLI11 (Debian's libcli11-dev, header-only) for the command-line tools. The
# headers live in /usr/include/CLI; the mingw compilers must not search all of
# /usr/include, so the target's include folder holds only a link to them.
find_path(WEXLA_CLI11_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT WEXLA_CLI11_DIR)
  message(FATAL_ERROR "CLI11 not found: install libcli11-dev (scripts/setup.sh does)")
endif()
set(_cli11_include ${CMAKE_BINARY_DIR}/generated/cli11)
file(MAKE_DIRECTORY ${_cli11_include})
file(CREATE_LINK ${WEXLA_CLI11_DIR}/CLI ${_cli11_include}/CLI SYMBOLIC)
add_library(cli11 INTERFACE)
target_include_directories(cli11 SYSTEM INTERFACE ${_cli11_include})
