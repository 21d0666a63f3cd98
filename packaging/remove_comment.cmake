# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the package's files are staged: takes the compiler's version note (the
# .comment section) out of every program, as Debian's own packages have them. cpack's Debian
# generator then splits off the debug symbols and strips the programs.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_OBJCOPY_EXECUTABLE}" --remove-section=.comment "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy could not remove the .comment section of ${file}")
    endif()
  endif()
endforeach()
