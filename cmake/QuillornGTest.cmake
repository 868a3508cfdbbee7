# GoogleTest for the tests. A native build takes the installed package; a cross build sets
# QUILLORN_GTEST_SOURCE to GoogleTest's sources (Debian: /usr/src/googletest) and builds them
# here with the same toolchain, since no installed library fits the target.
if(QUILLORN_GTEST_SOURCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # With MSVC, the same C runtime DLL as our code (GoogleTest would pick the static one).
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${QUILLORN_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main)
        if(NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()
