; The Windows installer of Velquint, built by scripts/package-windows.sh:
;   makensis -DVERSION=1.4.9.0 -DSOURCE=<folder with the files> -DOUTFILE=<setup.exe> velquint.nsi
; A per-user installation by default: no administrator rights, into
; %LOCALAPPDATA%\Programs\Velquint (/D=folder chooses another), a Start-menu entry, an entry
; in "Apps & features" with the uninstaller, and on request the folder in the user's PATH.
; /S installs and uninstalls without a question; /PATH adds the folder to the PATH.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include x64.nsh
!include FileFunc.nsh
!include Sections.nsh
!include StrFunc.nsh
${StrRep}
${UnStrRep}

!ifndef VERSION | SOURCE | OUTFILE
  !error "makensis -DVERSION=... -DSOURCE=... -DOUTFILE=... velquint.nsi"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquint"
!define ENVIRONMENT_KEY "Environment"

Name "Velquint ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velquint"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "Velquint"
VIAddVersionKey /LANG=1031 "FileDescription" "Velquint Setup"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "The Velquint developers"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Velquint (erforderlich)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE}\velquint.exe"
  File "${SOURCE}\velquintc.exe"
  File "${SOURCE}\README.txt"
  File "${SOURCE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Velquint"
  CreateShortcut "$SMPROGRAMS\Velquint\Velquint.lnk" "$INSTDIR\velquint.exe"
  CreateShortcut "$SMPROGRAMS\Velquint\Velquint deinstallieren.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velquint"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Velquint developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velquint.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Off by default: a batch file can call the program by its full path.
Section /o "Ordner zum PATH des Benutzers hinzufügen" SecPath
  ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
  ${StrRep} $1 ";$0;" ";$INSTDIR;" ";"
  ${If} $1 == ";$0;"
    ${If} $0 == ""
      WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$INSTDIR"
    ${Else}
      WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
SectionEnd

; /PATH on the command line selects the PATH entry (also with /S).
Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Velquint läuft nur auf 64-Bit-Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PATH" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "velquint.exe (Meldungen in Fenstern) und velquintc.exe (Meldungen in der Konsole)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Danach lässt sich velquintc in jeder neuen Eingabeaufforderung ohne Pfad aufrufen."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes what the installer wrote. The account file and the log in %APPDATA%\Velquint
; belong to the user and stay.
Section "Uninstall"
  ReadRegDWORD $2 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $2 == 1
    ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
    ${UnStrRep} $1 ";$0;" ";$INSTDIR;" ";"
    ; Strip the leading and trailing ";" added for the search.
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    ${If} $1 == ""
      DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
    ${Else}
      WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$1"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  Delete "$INSTDIR\velquint.exe"
  Delete "$INSTDIR\velquintc.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velquint\Velquint.lnk"
  Delete "$SMPROGRAMS\Velquint\Velquint deinstallieren.lnk"
  RMDir "$SMPROGRAMS\Velquint"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
