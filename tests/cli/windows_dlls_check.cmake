# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the Windows program PROGRAM imports a DLL that a bare Windows does not have, as
# OBJDUMP (MinGW-w64's) lists its imports:
#   cmake -DPROGRAM=brisel-table.exe -DOBJDUMP=x86_64-w64-mingw32-objdump -P windows_dlls_check.cmake
cmake_minimum_required(VERSION 3.25)
set(windows_own kernel32.dll advapi32.dll msvcrt.dll shell32.dll user32.dll gdi32.dll
  comctl32.dll comdlg32.dll ole32.dll oleaut32.dll gdiplus.dll imm32.dll uxtheme.dll msimg32.dll
  shlwapi.dll version.dll ws2_32.dll bcrypt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} lists no imported DLL")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_own)
    message(SEND_ERROR "${PROGRAM} needs ${dll}, which Windows does not bring")
  endif()
endforeach()
