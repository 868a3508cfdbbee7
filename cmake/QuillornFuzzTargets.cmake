# The fuzz targets, read from fuzz/targets.txt (one name a line; fuzz/run reads it too) into
# QUILLORN_FUZZ_TARGETS.
set(QUILLORN_FUZZ_TARGETS_FILE ${PROJECT_SOURCE_DIR}/fuzz/targets.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLORN_FUZZ_TARGETS_FILE})
file(STRINGS ${QUILLORN_FUZZ_TARGETS_FILE} QUILLORN_FUZZ_TARGETS REGEX "^[a-z0-9_]+$")

# Gives TARGET the header fuzz_targets.inc: one QUILLORN_FUZZ_TARGET(name) line per target, for
# code that must name a thing per target and fail to build when one is missing.
function(quillorn_fuzz_targets_header target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_fuzz_targets)
    list(TRANSFORM QUILLORN_FUZZ_TARGETS REPLACE "^(.+)$" "QUILLORN_FUZZ_TARGET(\\1)"
         OUTPUT_VARIABLE lines)
    list(JOIN lines "\n" lines)
    file(CONFIGURE OUTPUT ${dir}/fuzz_targets.inc CONTENT "${lines}\n")
    target_include_directories(${target} PRIVATE ${dir})
endfunction()
