# Tests of the Windows build run through Wine when it is installed: CTest's emulator, with the
# build tree's own prefix and the settings of cmake/wine.env.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # Debian's wine64 package puts the loader in /usr/lib/wine; the wine package adds /usr/bin/wine.
    find_program(QUILLORN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(QUILLORN_WINE)
        file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/wine.env wine_settings REGEX "^[A-Z_]+=")
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
            WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${wine_settings} ${QUILLORN_WINE})
    endif()
endif()
