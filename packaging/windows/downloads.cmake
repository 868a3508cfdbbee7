# The ZIP and the installer of the Windows program are made from this tree by make-downloads,
# beside this file:
#   packaging/windows/make-downloads BUILD_TREE OUT_FOLDER
# Not by CPack: the ZIP writer of CMake 3.25 takes each file's times from the disk (its change
# time too, which nothing can set) and lists the files in the order the folder gives them, and
# the two downloads must be the same bytes whenever the same commit is built. What the command
# needs from the tree is written here: the installer's script, filled in, and the names.
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in
               ${CMAKE_CURRENT_BINARY_DIR}/windows/installer.nsi @ONLY)
set(name "quillorn-${PROJECT_VERSION}-windows-x64")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/windows/downloads.json CONTENT [[
{
  "folder": "@name@",
  "zip": "@name@.zip",
  "installer": "@name@-setup.exe",
  "source": "@PROJECT_SOURCE_DIR@"
}
]] @ONLY)
