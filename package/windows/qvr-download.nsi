; The Windows installer of QVR Download, made by scripts/package-windows with
; makensis -DVERSION=... -DSTAGE=<folder of the zip's files> -DOUTFILE=...
; It installs the three programs for every user of the PC, puts "QVR
; Download" and "QVR Station" in the Start menu, opens *.a20 files in the
; window and *.qvrjob files in the station, and leaves an uninstaller that
; takes all of it away again. What the programs keep for each user (the
; station's settings, receipts waiting in the spool) stays.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "QVR Download"
!define STATION "QVR Station"
!define PROGRAM_CLASS "QVRDownload.a20"
!define JOB_CLASS "QVRStation.qvrjob"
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

; A file type: the extension names the class, and the class opens the file with the program.
!macro FileType EXTENSION CLASS DESCRIPTION PROGRAM
  WriteRegStr HKLM "Software\Classes\${EXTENSION}" "" "${CLASS}"
  WriteRegStr HKLM "Software\Classes\${CLASS}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "Software\Classes\${CLASS}\DefaultIcon" "" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKLM "Software\Classes\${CLASS}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
!macroend

; The extension goes only while it is still ours: another program may have taken it since.
!macro RemoveFileType EXTENSION CLASS
  ReadRegStr $0 HKLM "Software\Classes\${EXTENSION}" ""
  StrCmp $0 "${CLASS}" 0 +2
    DeleteRegKey HKLM "Software\Classes\${EXTENSION}"
  DeleteRegKey HKLM "Software\Classes\${CLASS}"
!macroend

Section
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\qvr-download.exe"
  File "${STAGE}\qvr-program.exe"
  File "${STAGE}\qvr-station.exe"
  File "${STAGE}\README.md"
  File "${STAGE}\windows.md"
  File "${STAGE}\record.md"
  File "${STAGE}\station.md"
  File "${STAGE}\QT-NOTICE.txt"
  File "${STAGE}\DATABASE-NOTICE.txt"
  File "${STAGE}\LGPL-3.txt"
  File "${STAGE}\GPL-3.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\qvr-download.exe"
  CreateShortCut "$SMPROGRAMS\${STATION}.lnk" "$INSTDIR\qvr-station.exe"

  !insertmacro FileType ".a20" "${PROGRAM_CLASS}" "Motorola hex-file" "qvr-download.exe"
  !insertmacro FileType ".qvrjob" "${JOB_CLASS}" "QVR Station job" "qvr-station.exe"
  ; Explorer shows the new file types without a restart.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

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
  Delete "$SMPROGRAMS\${STATION}.lnk"
  Delete "$INSTDIR\qvr-download.exe"
  Delete "$INSTDIR\qvr-program.exe"
  Delete "$INSTDIR\qvr-station.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\windows.md"
  Delete "$INSTDIR\record.md"
  Delete "$INSTDIR\station.md"
  Delete "$INSTDIR\QT-NOTICE.txt"
  Delete "$INSTDIR\DATABASE-NOTICE.txt"
  Delete "$INSTDIR\LGPL-3.txt"
  Delete "$INSTDIR\GPL-3.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  !insertmacro RemoveFileType ".a20" "${PROGRAM_CLASS}"
  !insertmacro RemoveFileType ".qvrjob" "${JOB_CLASS}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
