# Runs at install time, where Qt has no windeployqt (a Qt cross-built for Windows): puts beside
# the installed program the Qt plugins it loads (platform, style, image formats) and every DLL
# that the program and those plugins import, directly or through one another, found in
# QUILLORN_DLL_DIRS (Qt's and the compiler's). The DLLs not found there are Windows' own.
# CMake's file(GET_RUNTIME_DEPENDENCIES) cannot serve here: it looks for lower-cased names
# ("qt6core.dll"), which a case-sensitive build host does not have.
# Set before it: QUILLORN_PROGRAM, QUILLORN_QT_PLUGINS, QUILLORN_DLL_DIRS, QUILLORN_OBJDUMP,
# QUILLORN_STRIP.

# Install scripts run with the policies of no particular CMake version.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

get_filename_component(_quillorn_dest "${QUILLORN_PROGRAM}" DIRECTORY)
if(NOT EXISTS "${QUILLORN_PROGRAM}")
    message(FATAL_ERROR "deploy: ${QUILLORN_PROGRAM} is not installed")
endif()

# Copies a file into a folder under the program's, stripped of symbols, and answers the copy.
function(_quillorn_put file subfolder out)
    get_filename_component(name "${file}" NAME)
    set(copy "${_quillorn_dest}/${subfolder}${name}")
    message(STATUS "Deploying: ${copy}")
    file(MAKE_DIRECTORY "${_quillorn_dest}/${subfolder}")
    file(COPY_FILE "${file}" "${copy}" ONLY_IF_DIFFERENT)
    if(QUILLORN_STRIP)
        execute_process(COMMAND "${QUILLORN_STRIP}" --strip-unneeded "${copy}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(${out} "${copy}" PARENT_SCOPE)
endfunction()

set(_quillorn_queue "${QUILLORN_PROGRAM}")
set(_quillorn_plugins
    "platforms/qwindows.dll"
    "styles/qwindowsvistastyle.dll")
file(GLOB _quillorn_formats RELATIVE "${QUILLORN_QT_PLUGINS}"
     "${QUILLORN_QT_PLUGINS}/imageformats/*.dll")
foreach(plugin IN LISTS _quillorn_plugins _quillorn_formats)
    if(NOT EXISTS "${QUILLORN_QT_PLUGINS}/${plugin}")
        message(FATAL_ERROR "deploy: Qt has no ${QUILLORN_QT_PLUGINS}/${plugin}")
    endif()
    get_filename_component(folder "${plugin}" DIRECTORY)
    _quillorn_put("${QUILLORN_QT_PLUGINS}/${plugin}" "${folder}/" copy)
    list(APPEND _quillorn_queue "${copy}")
endforeach()

set(_quillorn_seen "")
while(_quillorn_queue)
    list(POP_FRONT _quillorn_queue file)
    # objdump translates its labels ("DLL Name" reads "Nom DLL" in French): read them untranslated.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${QUILLORN_OBJDUMP}" -p "${file}"
                    OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
    # Every program and plugin imports at least Windows' own kernel32.dll.
    if(NOT imports)
        message(FATAL_ERROR "deploy: objdump -p lists no DLL that ${file} imports")
    endif()
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${import}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" key)
        if(key IN_LIST _quillorn_seen)
            continue()
        endif()
        list(APPEND _quillorn_seen "${key}")
        foreach(dir IN LISTS QUILLORN_DLL_DIRS)
            if(EXISTS "${dir}/${name}")
                _quillorn_put("${dir}/${name}" "" copy)
                list(APPEND _quillorn_queue "${copy}")
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

cmake_policy(POP)
