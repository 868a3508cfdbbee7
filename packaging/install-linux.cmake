# What `cmake --install` puts in place on Linux, and so what the Debian package holds: the
# program, its desktop entry and icon, and what Debian asks of a package: the licence in Debian's
# machine-readable copyright format, the changelog and the manual page compressed as Debian
# compresses them, the AppStream metainfo for software centres, and the lintian overrides, each
# with its reason.
include(GNUInstallDirs)
install(TARGETS quillorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The clipboard's keeper is started by the program, never by a person: a helper program's place.
install(TARGETS quillorn_keep_clipboard RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quillorn)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quillorn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quillorn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# The copyright file is made from LICENSE, so that the two cannot differ: the holder from its
# copyright line, the terms from the paragraph after it on, in the control-file layout (each line
# indented by a blank, an empty line written as " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
    message(FATAL_ERROR "LICENSE: no MIT licence with a copyright line and its terms after it")
endif()
set(QUILLORN_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " QUILLORN_LICENCE_TERMS " ${terms}")
configure_file(copyright.in copyright @ONLY)

# gzip -9n: the highest compression, and no file name or time stamp, so that builds compare equal.
find_program(QUILLORN_GZIP gzip REQUIRED)
set(compressed)
foreach(pair "CHANGELOG;changelog" "docs/quillorn.1;quillorn.1")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${name}
                       COMMAND ${QUILLORN_GZIP} -9nf ${name}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
    list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(quillorn_package_docs ALL DEPENDS ${compressed})

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quillorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quillorn.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${PROJECT_NAME})

# A stripped program and keeper (cpack, cmake --install --strip) also lose the compiler's version
# notes, as Debian's own packages do.
if(CMAKE_OBJCOPY)
    foreach(program "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:quillorn>"
                    "${CMAKE_INSTALL_LIBEXECDIR}/quillorn/$<TARGET_FILE_NAME:quillorn_keep_clipboard>")
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()")
    endforeach()
endif()
