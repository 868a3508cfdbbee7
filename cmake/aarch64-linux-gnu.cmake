# Cross build for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64) with Debian's cross
# compiler, against the arm64 libraries that Debian's multiarch installs beside the host's
# (qt6-base-dev:arm64 puts them in /usr/lib/aarch64-linux-gnu). Qt's moc, rcc and uic are the
# host's (qt6-base-dev-tools). Programs and tests run through qemu-user when it is installed.
#
#   cmake --preset arm64     (CMakePresets.json)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_quillorn_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${_quillorn_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_quillorn_triplet}-g++)
# Packages are looked for in <prefix>/lib/aarch64-linux-gnu/cmake, never in the host's folder.
set(CMAKE_LIBRARY_ARCHITECTURE ${_quillorn_triplet})

# Qt's tools (moc, rcc, uic) and their CMake packages come from the host's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "")

# qemu-user runs the target's programs. -L /: the arm64 loader and libraries are those that
# multiarch installs under the host's own root (/lib/ld-linux-aarch64.so.1,
# /usr/lib/aarch64-linux-gnu), not a separate sysroot such as /usr/aarch64-linux-gnu.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QUILLORN_QEMU NAMES qemu-aarch64-static qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
    if(QUILLORN_QEMU)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORN_QEMU} -L /)
    endif()
endif()
