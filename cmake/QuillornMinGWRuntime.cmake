# quillorn_mingw_runtime(<out> [REQUIRED]): the full paths of the MinGW-w64 runtime DLLs that Qt's
# DLLs import, as the compiler finds them. Without REQUIRED a DLL the compiler lacks is left out
# (another compiler has none of them); with it, that is an error.
function(quillorn_mingw_runtime out)
    set(paths "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}")
            list(APPEND paths "${found}")
        elseif("REQUIRED" IN_LIST ARGN)
            message(FATAL_ERROR "The compiler has no ${dll}")
        endif()
    endforeach()
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()
