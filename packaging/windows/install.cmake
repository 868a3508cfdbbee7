# What `cmake --install` puts in place on Windows, and so what the ZIP and the installer hold: a
# folder that runs without Qt installed. The program, its DLLs and its plugins sit together at
# the top of it, beside the licence. Installing copies Qt's DLLs and plugins beside the program,
# with windeployqt where Qt has it (Qt built on Windows), else with
# deploy.cmake (Qt cross-built, e.g. by scripts/build-qt-windows).
install(TARGETS quillorn RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

find_package(Qt6 REQUIRED COMPONENTS Core)
if(TARGET Qt6::windeployqt)
    set(QUILLORN_WINDEPLOYQT "$<TARGET_FILE:Qt6::windeployqt>")
elseif(NOT CMAKE_CROSSCOMPILING)
    find_program(QUILLORN_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/bin")
endif()
set(program "\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:quillorn>")
if(QUILLORN_WINDEPLOYQT)
    install(CODE "execute_process(COMMAND \"${QUILLORN_WINDEPLOYQT}\" --no-translations
                  \"${program}\" COMMAND_ERROR_IS_FATAL ANY)")
    return()
endif()

# The DLLs are looked for in Qt's folder and beside the compiler's runtime.
set(dll_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
include(${PROJECT_SOURCE_DIR}/cmake/QuillornMinGWRuntime.cmake)
quillorn_mingw_runtime(runtime)
foreach(dll IN LISTS runtime)
    get_filename_component(dir "${dll}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND dll_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES dll_dirs)
install(CODE "set(QUILLORN_PROGRAM \"${program}\")
              set(QUILLORN_QT_PLUGINS \"${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}\")
              set(QUILLORN_DLL_DIRS \"${dll_dirs}\")
              set(QUILLORN_OBJDUMP \"${CMAKE_OBJDUMP}\")
              set(QUILLORN_STRIP \"${CMAKE_STRIP}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/deploy.cmake)
# Beside them, their licences: THIRD-PARTY-NOTICES.txt, LGPL-3.txt and GPL-3.txt, written by
# the Python package notices/ (-B: nothing written into the source tree).
find_program(QUILLORN_PYTHON python3 REQUIRED)
install(CODE "execute_process(COMMAND \"${QUILLORN_PYTHON}\" -B -m notices
              \"${QT6_INSTALL_PREFIX}\" \"${CMAKE_CXX_COMPILER}\" \"\${CMAKE_INSTALL_PREFIX}\"
              WORKING_DIRECTORY \"${CMAKE_CURRENT_LIST_DIR}\" COMMAND_ERROR_IS_FATAL ANY)")
