; The Windows installer of QVR Download, made by scripts/package-windows with
; makensis -DVERSION=... -DSTAGE=<folder of the zip's files> -DOUTFILE=...
; It installs both programs for every user of the PC, puts "QVR Download" in
; the Start menu, opens *.a20 files in the window, and leaves an uninstaller
; that takes all of it away again.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "QVR Download"
!define CLASS "QVRDownload.a20"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\qvr-download.exe"
  File "${STAGE}\qvr-program.exe"
  File "${STAGE}\README.md"
  File "${STAGE}\windows.md"
  File "${STAGE}\QT-NOTICE.txt"
  File "${STAGE}\LGPL-3.txt"
  File "${STAGE}\GPL-3.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\qvr-download.exe"

  ; Explorer opens a Motorola hex-file (*.a20) in the window, which loads it.
  WriteRegStr HKLM "Software\Classes\.a20" "" "${CLASS}"
  WriteRegStr HKLM "Software\Classes\${CLASS}" "" "Motorola hex-file"
  WriteRegStr HKLM "Software\Classes\${CLASS}\shell\open\command" "" '"$INSTDIR\qvr-download.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qvr-download.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\qvr-download.exe"
  Delete "$INSTDIR\qvr-program.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\windows.md"
  Delete "$INSTDIR\QT-NOTICE.txt"
  Delete "$INSTDIR\LGPL-3.txt"
  Delete "$INSTDIR\GPL-3.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The file type goes only while it is still ours.
  ReadRegStr $0 HKLM "Software\Classes\.a20" ""
  StrCmp $0 "${CLASS}" 0 +2
    DeleteRegKey HKLM "Software\Classes\.a20"
  DeleteRegKey HKLM "Software\Classes\${CLASS}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
