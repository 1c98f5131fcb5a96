; The Glimmerfall installer and uninstaller (NSIS 3.08, 64-bit). build.sh makes it from an installed
; tree: makensis -DIDENTITY=identity.nsh -DSTAGE=<installed tree> -DFILES=<file lists>
; -DOUTFILE=<setup.exe> [-DSIGN_SCRIPT=sign.sh] installer.nsi
;
; For the current user by default, without administrator rights, in %LOCALAPPDATA%\Programs; for
; all users (Program Files, HKLM, the common Start menu) when started elevated or with /AllUsers.
; /CurrentUser asks for the current user even when elevated; /D=<folder> (last) names the folder;
; /S is silent; /KeepScreenSaver leaves the current screen saver as it is.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "${IDENTITY}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
; What the installer remembers about the screen saver it replaced (the current user's).
!define INSTALLER_KEY "Software\${PRODUCT_NAME}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SETTINGS_KEY "Software\VB and VBA Program Settings\GlimmerQ"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${PRODUCT_VERSION_QUAD}"
VIFileVersion "${PRODUCT_VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT_RIGHTS}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${PRODUCT_VERSION}"

!ifdef SIGN_SCRIPT
; The uninstaller is signed before it is packed, the installer when it is complete.
!uninstfinalize 'bash "${SIGN_SCRIPT}" "%1"' = 0
!finalize 'bash "${SIGN_SCRIPT}" "%1"' = 0
!endif

Var AllUsers ; 1: for all users (HKLM, Program Files, the common Start menu)
Var Elevated ; 1: this process runs with administrator rights
Var Removed ; 1: the uninstall section ran to its end
Var FeedbackStarted ; 1: feedback.exe was seen running

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.HideSpaceRequired
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The uninstaller's page has no space to ask for.
Function un.HideSpaceRequired
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1023
    ShowWindow $0 ${SW_HIDE}
FunctionEnd

; --- Shared helpers ------------------------------------------------------------------------------

; IsElevated: $0 = 1 when the process token is elevated (an administrator's full token, or an
; account that has no split token such as SYSTEM).
!macro IS_ELEVATED un
Function ${un}IsElevated
    Push $1
    Push $2
    Push $3
    StrCpy $0 0
    System::Call 'kernel32::GetCurrentProcess() p .r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i 0x8, *p .r1) i .r2'
    ${If} $2 <> 0
        ; TokenElevation (20): one DWORD, non-zero when elevated.
        System::Call 'advapi32::GetTokenInformation(p r1, i 20, *i .r2, i 4, *i .r3) i .r0'
        ${If} $0 <> 0
        ${AndIf} $2 <> 0
            StrCpy $0 1
        ${Else}
            StrCpy $0 0
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
FunctionEnd
!macroend
!insertmacro IS_ELEVATED ""
!insertmacro IS_ELEVATED "un."

; IsGlimmerfallSaver: $0 = 1 when the saver path on the stack is this installation's .scr, written
; long or short, in any case.
!macro IS_GLIMMERFALL_SAVER un
Function ${un}IsGlimmerfallSaver
    Exch $1 ; the path
    Push $2
    Push $3
    StrCpy $0 0
    ${If} $1 != ""
        GetFullPathName $2 "$1"
        GetFullPathName $3 "$INSTDIR\glimmerfall.scr"
        ${If} $2 == $3
            StrCpy $0 1
        ${EndIf}
        GetFullPathName /SHORT $2 "$1"
        GetFullPathName /SHORT $3 "$INSTDIR\glimmerfall.scr"
        ${If} $2 != ""
        ${AndIf} $2 == $3
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
FunctionEnd
!macroend
!insertmacro IS_GLIMMERFALL_SAVER ""
!insertmacro IS_GLIMMERFALL_SAVER "un."

; --- Installer -----------------------------------------------------------------------------------

Section "${PRODUCT_NAME}" SecProgram
    SectionIn RO
    !include "${FILES}\install.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\glimmerfall.scr" "/s" \
        "$INSTDIR\glimmerfall.scr" 0 SW_SHOWNORMAL "" "Show the ${PRODUCT_NAME} screen saver"
    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME} Settings.lnk" "$INSTDIR\glimmerfall.scr" "/c" \
        "$INSTDIR\glimmerfall.scr" 0 SW_SHOWNORMAL "" "Choose the scenes, songs and snow of ${PRODUCT_NAME}"

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\glimmerfall.scr,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "http://${PRODUCT_WEB_HOST}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "http://${PRODUCT_WEB_HOST}/support.htm"
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Make ${PRODUCT_NAME} my screen saver" SecScreenSaver
    ; The saver it replaces is remembered once: an upgrade, or a user who had already chosen this
    ; installation's saver, keeps what was remembered before.
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    StrCpy $2 1
    IfErrors 0 +2
        StrCpy $2 0
    Push $1
    Call IsGlimmerfallSaver
    ${If} $0 == 0
        WriteRegStr HKCU "${INSTALLER_KEY}" "PreviousScreenSaver" "$1"
        WriteRegStr HKCU "${INSTALLER_KEY}" "PreviousScreenSaverSet" "$2"
        ClearErrors
        ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        StrCpy $2 1
        IfErrors 0 +2
            StrCpy $2 0
        WriteRegStr HKCU "${INSTALLER_KEY}" "PreviousScreenSaveActive" "$1"
        WriteRegStr HKCU "${INSTALLER_KEY}" "PreviousScreenSaveActiveSet" "$2"
    ${EndIf}
    ; The short form, as Windows' own panel writes it: a path with blanks fails on some systems.
    GetFullPathName /SHORT $1 "$INSTDIR\glimmerfall.scr"
    ${If} $1 == ""
        StrCpy $1 "$INSTDIR\glimmerfall.scr"
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$1"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    ; SPI_SETSCREENSAVEACTIVE with SPIF_SENDCHANGE: running programs hear of it.
    System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)'
SectionEnd

; After the sections, whose numbers it needs.
Function .onInit
    SetRegView 64
    Call IsElevated
    StrCpy $Elevated $0
    StrCpy $AllUsers $Elevated
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ${If} $AllUsers == 1
    ${AndIf} $Elevated == 0
        MessageBox MB_OK|MB_ICONSTOP "To install ${PRODUCT_NAME} for all users, start the installer as administrator (right-click it, then Run as administrator)." /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/KeepScreenSaver" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecScreenSaver} 0
    ${EndIf}
    ; /D= sets the folder before this runs; otherwise an upgrade goes where the last install went.
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $INSTDIR == ""
        ${If} $AllUsers == 1
            StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT_NAME}"
        ${Else}
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
        ${EndIf}
    ${EndIf}
FunctionEnd

Function OpenScreenSaverSettings
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

; --- Uninstaller ---------------------------------------------------------------------------------

; Before anything is removed: the screen saver the installer replaced comes back when this
; installation's saver is still the current one; a later choice of the user's is left alone.
Function un.RestoreScreenSaver
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    Push $1
    Call un.IsGlimmerfallSaver
    ${If} $0 == 1
        ReadRegStr $2 HKCU "${INSTALLER_KEY}" "PreviousScreenSaverSet"
        ReadRegStr $3 HKCU "${INSTALLER_KEY}" "PreviousScreenSaver"
        ${If} $2 == 1
            WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$3"
        ${Else}
            DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        ${EndIf}
        ReadRegStr $2 HKCU "${INSTALLER_KEY}" "PreviousScreenSaveActiveSet"
        ReadRegStr $3 HKCU "${INSTALLER_KEY}" "PreviousScreenSaveActive"
        ${If} $2 == 1
            WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "$3"
        ${ElseIf} $2 == 0
            DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        ${EndIf}
        System::Call 'user32::SystemParametersInfoW(i 17, i 0, p 0, i 2)'
    ${EndIf}
    DeleteRegKey HKCU "${INSTALLER_KEY}"
FunctionEnd

Section "un.${PRODUCT_NAME}" SecUninstall
    SectionIn RO
    Call un.RestoreScreenSaver
    Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT_NAME} Settings.lnk"
    ; Every file the installer laid, by name (feedback.exe last: see un.onGUIEnd); folders only
    ; when empty, so that nothing of the user's goes with them.
    !include "${FILES}\uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${If} ${Silent}
        ; An unattended removal asks nothing and opens nothing.
        Delete "$INSTDIR\feedback.exe"
        RMDir "$INSTDIR"
    ${EndIf}
    StrCpy $Removed 1
    SetAutoClose true ; the window goes, then the feedback prompt comes
SectionEnd

Section /o "un.Also remove my ${PRODUCT_NAME} settings" SecRemoveSettings
    DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd

Function un.onInit
    SetRegView 64
    Call un.IsElevated
    StrCpy $Elevated $0
    ; The all-users entry names this folder when this is the all-users installation.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $AllUsers 0
    ${If} $0 != ""
    ${AndIf} $0 == $INSTDIR
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
        ${If} $Elevated == 0
            ${IfNot} ${Silent}
                ; The same uninstaller again, with administrator rights.
                ExecShell "runas" "$EXEPATH" '_?=$INSTDIR'
            ${EndIf}
            SetErrorLevel 740
            Quit
        ${EndIf}
    ${Else}
        SetShellVarContext current
    ${EndIf}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/RemoveSettings" $R1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecRemoveSettings} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

; FeedbackInUse: $0 = 1 while feedback.exe runs (Windows keeps a running program's file from being
; opened for writing).
Function un.FeedbackInUse
    StrCpy $0 0
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\feedback.exe", i 0x40000000, i 1, p 0, i 3, i 0x80, p 0) p .r1 ?e'
    Pop $2
    ${If} $1 == -1
        ${If} $2 == 32 ; ERROR_SHARING_VIOLATION
            StrCpy $0 1
        ${EndIf}
    ${Else}
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
FunctionEnd

; After the uninstaller's window has gone: the feedback prompt from the install folder, as the user
; and not waited on by anyone; this process, with no window left, then removes the prompt's file
; and the folder once the prompt has ended.
Function un.onGUIEnd
    ${If} $Removed != 1
        Return
    ${EndIf}
    IfFileExists "$INSTDIR\feedback.exe" 0 done
    SetOutPath "$TEMP" ; no working folder inside the folder that is going
    ${If} $Elevated == 1
        ; Started by the desktop's shell, so it runs as the signed-in user, not elevated.
        Exec '"$WINDIR\explorer.exe" "$INSTDIR\feedback.exe"'
        StrCpy $FeedbackStarted 0
    ${Else}
        Exec '"$INSTDIR\feedback.exe"'
        StrCpy $FeedbackStarted 1
    ${EndIf}
    ; Polls every 100 ms: up to 15 s for the shell to start it (two polls in a row, so that a
    ; moment's read by the shell does not count), then until it ends, at most 10 minutes.
    StrCpy $R1 0 ; polls
    StrCpy $R2 0 ; polls in a row that found it running
    ${Do}
        Call un.FeedbackInUse
        ${If} $0 == 1
            IntOp $R2 $R2 + 1
            ${If} $R2 >= 2
                StrCpy $FeedbackStarted 1
            ${EndIf}
        ${Else}
            StrCpy $R2 0
            ${If} $FeedbackStarted == 1
                ${ExitDo}
            ${EndIf}
            ${If} $R1 >= 150
                ${ExitDo}
            ${EndIf}
        ${EndIf}
        ${If} $R1 >= 6000
            ${ExitDo}
        ${EndIf}
        Sleep 100
        IntOp $R1 $R1 + 1
    ${Loop}
    ; Still running after 10 minutes: removed at the next restart where Windows allows that.
    Delete /REBOOTOK "$INSTDIR\feedback.exe"
    done:
    RMDir /REBOOTOK "$INSTDIR"
FunctionEnd
