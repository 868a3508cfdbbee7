# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and
# std::mutex work). Programs are linked statically: they run without any MinGW runtime DLL.
# Tests run through Wine when it is installed (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUILLORN_GUI=OFF -DQUILLORN_GTEST_SOURCE=/usr/src/googletest

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_quillorn_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quillorn_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quillorn_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_quillorn_mingw}-windres)

# Headers, libraries and packages come from the MinGW tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_quillorn_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 package puts the loader in /usr/lib/wine; the wine package adds /usr/bin/wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QUILLORN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(QUILLORN_WINE)
        # Its own prefix in the build tree, no debug chatter, no prompts for Mono or Gecko.
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
            WINEDLLOVERRIDES=mscoree,mshtml= ${QUILLORN_WINE})
    endif()
endif()
