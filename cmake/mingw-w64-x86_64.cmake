# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and
# std::mutex work). Our programs are linked statically: they run without any MinGW runtime DLL.
# No link time goes into a PE file, so that a rebuild gives the same bytes.
#
# This file is the compiler alone, and part of the recipe of Qt for Windows
# (scripts/build-qt-windows hashes it): editing it builds that Qt again. Used through the windows
# preset of CMakePresets.json, which chain-loads it from Qt's own toolchain file. Running the
# tests under Wine is set up by cmake/QuillornWine.cmake.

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

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
