# SPDX-License-Identifier: GPL-3.0-or-later
# Brisel's Windows installer, built by scripts/package-windows with makensis, which defines
#   VERSION  the project's version (x.y.z), STAGE  the folder holding the files to install,
#   OUTFILE  the installer to write, ICON  the program's icon.
# It installs for the current user unless it runs as administrator or is given /AllUsers, and
# understands /S, /D=folder, /CurrentUser, /AllUsers, /DesktopShortcut and /AddToPath.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define NAME "Brisel"
!define PUBLISHER "The Brisel developers"
!define HELP_LINK "https://brisel.example.org"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisel"
!define USER_ENVIRONMENT "Environment"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey ProductName "${NAME}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${NAME} ${VERSION} setup"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "(c) 2026 ${PUBLISHER}. GNU General Public License 3 or later."

# Highest lets MultiUser offer both modes; the request itself is lowered again below, so that
# nobody is asked for administrator rights: an elevated run installs for all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_FUNCTION keepCommandLineFolder
!include MultiUser.nsh
RequestExecutionLevel user
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include StrFunc.nsh
${Using:StrFunc} UnStrRep
${Using:StrFunc} StrRep
!include WinMessages.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\brisel.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

# The folder given with /D=, which MultiUser's choice of mode must not replace.
Var commandLineFolder
# A PATH this long may have been cut short when read.
!define /math LONGEST_READ ${NSIS_MAX_STRLEN} - 1
# The key and value of the PATH that belongs to the chosen mode.
Var environmentRoot
Var environmentKey

!macro chooseEnvironment
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $environmentRoot HKLM
    StrCpy $environmentKey "${SYSTEM_ENVIRONMENT}"
  ${Else}
    StrCpy $environmentRoot HKCU
    StrCpy $environmentKey "${USER_ENVIRONMENT}"
  ${EndIf}
!macroend

!macro readPath out
  ${If} $environmentRoot == HKLM
    ReadRegStr ${out} HKLM "$environmentKey" Path
  ${Else}
    ReadRegStr ${out} HKCU "$environmentKey" Path
  ${EndIf}
!macroend

!macro writePath value
  ${If} $environmentRoot == HKLM
    WriteRegExpandStr HKLM "$environmentKey" Path "${value}"
  ${Else}
    WriteRegExpandStr HKCU "$environmentKey" Path "${value}"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

# Whether brisel.exe or brisel-table.exe runs from a folder: each holds the mutex "Brisel running
# in " and its folder, lower case, with / for \. Leaves 1 on the stack when one runs, else 0.
!macro isRunningIn un
  Function ${un}isRunningIn
    Exch $0
    Push $1
    Push $2
    # LCMAP_LOWERCASE by the invariant locale, as the programs do.
    System::Call 'kernel32::LCMapStringEx(w "", i 0x100, w r0, i -1, w .r1, i ${NSIS_MAX_STRLEN}, p 0, p 0, p 0) i .r2'
    ${IfThen} $2 != 0 ${|} StrCpy $0 $1 ${|}
    !if "${un}" == "un."
      ${UnStrRep} $0 $0 "\" "/"
    !else
      ${StrRep} $0 $0 "\" "/"
    !endif
    # SYNCHRONIZE is all it takes to find it.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Brisel running in $0") p .r2'
    StrCpy $0 0
    ${If} $2 P<> 0
      System::Call 'kernel32::CloseHandle(p r2)'
      StrCpy $0 1
    ${EndIf}
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro isRunningIn ""
!insertmacro isRunningIn "un."

# Asks to close Brisel while it runs from folder $0: Retry looks again, Cancel (and a silent run,
# at once) ends with exit status 2 and nothing changed.
!macro waitUntilClosed un
  Function ${un}waitUntilClosed
    Exch $0
    Push $1
    again:
    Push $0
    Call ${un}isRunningIn
    Pop $1
    ${If} $1 == 1
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Brisel is running from $0.$\r$\n$\r$\nClose every Brisel window and brisel-table, then click Retry." /SD IDCANCEL IDRETRY again
      SetErrorLevel 2
      Quit
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro waitUntilClosed ""
!insertmacro waitUntilClosed "un."

Function keepCommandLineFolder
  ${If} $commandLineFolder != ""
    StrCpy $INSTDIR $commandLineFolder
  ${EndIf}
FunctionEnd

# Settings starts the uninstaller of an installation for all users without administrator rights:
# it asks for them by starting itself again elevated.
Function un.onInit
  ${un.GetParameters} $R0
  ${UnStrStr} $R1 $R0 "/AllUsers"
  UserInfo::GetAccountType
  Pop $R2
  ${If} $R1 != ""
  ${AndIf} $R2 != "Admin"
    ${If} ${Silent}
      ExecShell runas "$INSTDIR\Uninstall.exe" "/S /AllUsers"
    ${Else}
      ExecShell runas "$INSTDIR\Uninstall.exe" "/AllUsers"
    ${EndIf}
    Quit
  ${EndIf}
  !insertmacro MULTIUSER_UNINIT
  Push $INSTDIR
  Call un.waitUntilClosed
FunctionEnd

# An older version is removed by its own uninstaller first, which knows its own files, so that
# nothing of it is left beside the new one.
Function removeOlderVersion
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $R0 == ""
  ${OrIfNot} ${FileExists} "$R0\Uninstall.exe"
    Return
  ${EndIf}
  Push $R0
  Call waitUntilClosed
  DetailPrint "Removing the version installed in $R0"
  ExecWait '"$R0\Uninstall.exe" /S /$MultiUser.InstallMode _?=$R0' $R1
  ${If} $R1 != 0
    MessageBox MB_OK|MB_ICONSTOP "The version installed in $R0 could not be removed; nothing was installed." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$R0\Uninstall.exe"
  RMDir "$R0"
FunctionEnd

Section "${NAME}" mainSection
  SectionIn RO
  Push $INSTDIR
  Call waitUntilClosed
  Call removeOlderVersion
  SetOutPath "$INSTDIR"
  File "${STAGE}\brisel.exe"
  File "${STAGE}\brisel-table.exe"
  File "${STAGE}\README.html"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}\examples\chipmunks.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\brisel.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\brisel.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" HelpLink "${HELP_LINK}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" URLInfoAbout "${HELP_LINK}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString \
    '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString \
    '"$INSTDIR\Uninstall.exe" /S /$MultiUser.InstallMode'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ${GetSize} "$INSTDIR" "/S=0K" $R1 $R2 $R3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $R1
SectionEnd

Section /o "Desktop shortcut" desktopSection
  CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\brisel.exe"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" DesktopShortcut 1
SectionEnd

# The folder goes at the end of PATH, once. NSIS reads at most NSIS_MAX_STRLEN characters, so a
# longer PATH is left alone rather than written back cut short.
Section /o "Add brisel-table to the PATH" pathSection
  !insertmacro chooseEnvironment
  !insertmacro readPath $R0
  StrLen $R1 "$R0;$INSTDIR"
  ${If} $R1 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_OK|MB_ICONEXCLAMATION "The PATH is too long to change here; $INSTDIR was not added to it." /SD IDOK
    Return
  ${EndIf}
  ${StrStr} $R1 ";$R0;" ";$INSTDIR;"
  ${If} $R1 != ""
    Return
  ${EndIf}
  ${If} $R0 == ""
    !insertmacro writePath "$INSTDIR"
  ${Else}
    !insertmacro writePath "$R0;$INSTDIR"
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" AddedToPath 1
SectionEnd

Section Uninstall
  ReadRegDWORD $R0 SHCTX "${UNINSTALL_KEY}" AddedToPath
  ${If} $R0 == 1
    !insertmacro chooseEnvironment
    !insertmacro readPath $R0
    StrLen $R1 $R0
    ${If} $R1 >= ${LONGEST_READ}
      MessageBox MB_OK|MB_ICONEXCLAMATION "The PATH is too long to change here; remove $INSTDIR from it yourself." /SD IDOK
      Goto pathDone
    ${EndIf}
    ${UnStrRep} $R0 ";$R0;" ";$INSTDIR;" ";"
    StrCpy $R0 $R0 "" 1
    StrCpy $R0 $R0 -1
    ${If} $R0 == ""
      ${If} $environmentRoot == HKLM
        DeleteRegValue HKLM "$environmentKey" Path
      ${Else}
        DeleteRegValue HKCU "$environmentKey" Path
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${Else}
      !insertmacro writePath "$R0"
    ${EndIf}
  ${EndIf}
  pathDone:

  ReadRegDWORD $R0 SHCTX "${UNINSTALL_KEY}" DesktopShortcut
  ${If} $R0 == 1
    Delete "$DESKTOP\${NAME}.lnk"
  ${EndIf}
  Delete "$SMPROGRAMS\${NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  Delete "$INSTDIR\brisel.exe"
  Delete "$INSTDIR\brisel-table.exe"
  Delete "$INSTDIR\README.html"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\examples\chipmunks.txt"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

# The options go after the sections, whose numbers they name.
Function .onInit
  StrCpy $commandLineFolder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ${StrStr} $R1 $R0 "/DesktopShortcut"
  ${If} $R1 != ""
    SectionSetFlags ${desktopSection} ${SF_SELECTED}
  ${EndIf}
  ${StrStr} $R1 $R0 "/AddToPath"
  ${If} $R1 != ""
    SectionSetFlags ${pathSection} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
