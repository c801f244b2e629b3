; The setup program of TVK for 64-bit Windows. tools/windows/package.sh makes it:
;   makensis -DVERSION=0.1 -DVERSION4=0.1.0.0 -DFILES=<folder> -DICON=<tvk.ico> -DOUTFILE=<exe> tvk.nsi
; FILES holds install-files.nsh and uninstall-files.nsh, the lists package.sh writes of exactly
; the files the setup program carries; the uninstaller removes those and nothing else.
;
; One installation per machine, in "Program Files\TVK": a measuring PC is often shared, and the
; programs never write beside themselves (each user's settings and change journal are in
; %LOCALAPPDATA%\tvk), so one copy serves everyone. That needs administrator rights, hence
; RequestExecutionLevel admin and the Start-menu entries for all users.
;
; The setup program itself is 64-bit, like the programs it installs: it then sees the real
; Program Files folder and registry, with no 32-bit redirection to undo.

!ifndef VERSION | VERSION4 | FILES | ICON | OUTFILE
  !error "Made by tools/windows/package.sh, which defines VERSION, VERSION4, FILES, ICON and OUTFILE"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "TVK"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TVK"
!define MENU_FOLDER "$SMPROGRAMS\TVK"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\TVK"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

; The program names no copyright holder, so the version information leaves that key out.
!pragma warning disable 9100
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tvk.exe"
; Started from here the program would run with the setup program's administrator rights.
!define MUI_FINISHPAGE_RUN_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program speaks English and Spanish; the setup program follows Windows' language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"

LangString UninstallShortcut ${LANG_ENGLISH} "Uninstall TVK"
LangString UninstallShortcut ${LANG_SPANISH} "Desinstalar TVK"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "TVK" SecMain
  SectionIn RO

  ; An earlier installation goes first, with its own list of files, so that nothing a
  ; newer version no longer has stays behind.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "${FILES}/install-files.nsh"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; tvk.exe carries no icon of its own; the uninstaller carries the program's picture.
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\TVK.lnk" "$INSTDIR\tvk.exe" "" "$INSTDIR\Uninstall.exe" 0
  CreateShortcut "${MENU_FOLDER}\TVK (demo).lnk" "$INSTDIR\tvk.exe" "--demo" "$INSTDIR\Uninstall.exe" 0
  CreateShortcut "${MENU_FOLDER}\$(UninstallShortcut).lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the setup program put there: the user's settings and journal in
; %LOCALAPPDATA%\tvk are theirs, and anything else found in the folder stays with it.
Section "Uninstall"
  Delete "${MENU_FOLDER}\TVK.lnk"
  Delete "${MENU_FOLDER}\TVK (demo).lnk"
  Delete "${MENU_FOLDER}\Uninstall TVK.lnk"
  Delete "${MENU_FOLDER}\Desinstalar TVK.lnk"
  RMDir "${MENU_FOLDER}"

  !include "${FILES}/uninstall-files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
