; TickSieve's installer for Windows (NSIS). Built by make-installer.sh, which passes
;   VERSION     the program's version
;   OUTFILE     the installer to write
;   FILES       an include file of the program folder's files (File lines)
;   REMOVE      an include file that removes exactly those files again (Delete and RMDir lines)
; TickSieve lives in a folder named TickSieve inside the host's folder. The host's folder is found
; from the registration of the host's automation object ("Broker.Application"), else asked for.
; The installer adds TickSieve to the host's Tools menu (the current user's list); the uninstaller
; takes it off again with "ticksieve.exe U" and removes what was installed; the scan library and
; anything else written later stay.
; A 64-bit installer, like the program: it sees the 64-bit registry as the host and TickSieve do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
!include "LogicLib.nsh"

Name "TickSieve ${VERSION}"
OutFile "${OUTFILE}"
InstallDir ""
DirText "Setup installs TickSieve into the folder of the charting program (AmiBroker), in a folder named TickSieve. Choose the folder AmiBroker is installed in." "AmiBroker's folder"
ShowInstDetails show

!define TOOLS_KEY "SOFTWARE\TJP\Broker\Custom Tools"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TickSieve"

Page directory "" "" CheckHostFolder
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var ClassId
Var Server
Var Count
Var Index
Var Name

; The folder of the program registered as the host's automation server.
Function .onInit
    ${If} $INSTDIR != ""
        Return ; given with /D=
    ${EndIf}
    ReadRegStr $ClassId HKCR "Broker.Application\CLSID" ""
    ${If} $ClassId == ""
        Return
    ${EndIf}
    ReadRegStr $Server HKCR "CLSID\$ClassId\LocalServer32" ""
    ${If} $Server == ""
        Return
    ${EndIf}
    ; The command may be quoted and may carry arguments.
    StrCpy $0 $Server 1
    ${If} $0 == '"'
        StrCpy $Server $Server "" 1
        StrCpy $1 0
        ${Do}
            StrCpy $0 $Server 1 $1
            ${IfThen} $0 == '"' ${|} ${ExitDo} ${|}
            ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
            IntOp $1 $1 + 1
        ${Loop}
        StrCpy $Server $Server $1
    ${EndIf}
    ; The folder: everything before the last backslash.
    StrLen $1 $Server
    ${Do}
        IntOp $1 $1 - 1
        ${IfThen} $1 < 0 ${|} ${ExitDo} ${|}
        StrCpy $0 $Server 1 $1
        ${IfThen} $0 == "\" ${|} ${ExitDo} ${|}
    ${Loop}
    ${If} $1 > 0
        StrCpy $INSTDIR $Server $1
    ${EndIf}
FunctionEnd

Function CheckHostFolder
    ${If} $INSTDIR == ""
        MessageBox MB_ICONEXCLAMATION|MB_OK "Choose the folder AmiBroker is installed in."
        Abort
    ${EndIf}
FunctionEnd

Section "TickSieve"
    ${If} $INSTDIR == ""
        ; A silent install without a host to install into.
        SetErrorLevel 2
        Abort "AmiBroker's folder was not found; give it with /D=<folder>."
    ${EndIf}
    SetOutPath "$INSTDIR\TickSieve"
    !include "${FILES}"
    SetOutPath "$INSTDIR\TickSieve"
    WriteUninstaller "$INSTDIR\TickSieve\Uninstall.exe"
    CreateDirectory "$INSTDIR\Formulas"

    ; On the host's Tools menu, once.
    ReadRegDWORD $Count HKCU "${TOOLS_KEY}" "Count"
    ${IfThen} $Count == "" ${|} StrCpy $Count 0 ${|}
    StrCpy $Index 0
    ${While} $Index < $Count
        StrCpy $0 $Index
        ReadRegStr $Name HKCU "${TOOLS_KEY}" "$0Name"
        ${If} $Name == "TickSieve" ; compared without regard to case
        ${OrIf} $Name == "Tick Sieve"
            Goto listed
        ${EndIf}
        IntOp $Index $Index + 1
    ${EndWhile}
    StrCpy $0 $Count
    WriteRegStr HKCU "${TOOLS_KEY}" "$0Name" "TickSieve"
    WriteRegStr HKCU "${TOOLS_KEY}" "$0Command" "$INSTDIR\TickSieve\ticksieve.exe"
    WriteRegStr HKCU "${TOOLS_KEY}" "$0Args" ""
    WriteRegStr HKCU "${TOOLS_KEY}" "$0InitDir" "$INSTDIR\TickSieve"
    WriteRegDWORD HKCU "${TOOLS_KEY}" "$0PromptForArgs" 0
    IntOp $Count $Count + 1
    WriteRegDWORD HKCU "${TOOLS_KEY}" "Count" $Count
    listed:

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "TickSieve"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\TickSieve"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\TickSieve\Uninstall.exe"'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The uninstaller runs from the program folder: $INSTDIR is TickSieve's own folder.
    ExecWait '"$INSTDIR\ticksieve.exe" U'
    !include "${REMOVE}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR" ; only when nothing else (the scan library) is left
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
