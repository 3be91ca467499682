; The Quillmere installer for 64-bit Windows, in Simplified Chinese.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSTAGE=<folder> -DICON=<quillmere.ico> -DOUTFILE=<setup.exe> quillmere.nsi
;
; STAGE holds what is installed: quillmere.exe, quillmere-cli.exe, README.txt,
; LICENSE.txt; ICON is the programs' icon. The Chinese texts stay in this file
; (UTF-8): makensis reads its -D arguments in the locale's code page.
;
; It installs for the user who runs it, into %LOCALAPPDATA%\Programs\Quillmere,
; with the user's own Start menu, desktop, Explorer entry and list of
; installed programs: no administrator's consent is asked, and a user who
; may not install for the whole machine can install it all the same. Run
; with /S it asks nothing (the default components); its uninstaller takes /S
; too and removes exactly what was installed.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define DISPLAY_NAME "Quillmere 文本图片转网页"
!define PUBLISHER "Quillmere developers"
!define HOMEPAGE "http://www.example.com"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere"
; Explorer's context menu of folders, for this user.
!define VERB_KEY "Software\Classes\Directory\shell\Quillmere"
!define VERB_TEXT "用 Quillmere 转为网页"

Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillmere"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quillmere ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillmere.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${DISPLAY_NAME}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${DISPLAY_NAME} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "GNU 通用公共许可证第 3 版或更新版本 (GPL-3.0-or-later)"

Section "Quillmere 窗口程序和命令行程序（必需）" SectionPrograms
  SectionIn RO
  ; %LOCALAPPDATA%\Programs is made here when it is missing; the uninstaller
  ; then removes it (when empty), and only then.
  ReadRegDWORD $R0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${IfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    StrCpy $R0 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}/quillmere.exe"
  File "${STAGE}/quillmere-cli.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${DISPLAY_NAME}.lnk" "$INSTDIR\quillmere.exe" "" "$INSTDIR\quillmere.exe" 0

  ; The entry in the list of installed programs.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmere.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $R0 == 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SectionDesktop
  CreateShortcut "$DESKTOP\${DISPLAY_NAME}.lnk" "$INSTDIR\quillmere.exe" "" "$INSTDIR\quillmere.exe" 0
SectionEnd

Section "文件夹右键菜单中的“${VERB_TEXT}”" SectionVerb
  WriteRegStr HKCU "${VERB_KEY}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${VERB_KEY}" "Icon" "$INSTDIR\quillmere.exe,0"
  WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\quillmere.exe" "%1"'
SectionEnd

; Exactly what the sections put there. A folder is removed only when it is
; empty: files the user kept in it stay.
Section "Uninstall"
  ReadRegDWORD $R0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  Delete "$INSTDIR\quillmere.exe"
  Delete "$INSTDIR\quillmere-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $R0 == 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  Delete "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
  Delete "$DESKTOP\${DISPLAY_NAME}.lnk"
  DeleteRegKey HKCU "${VERB_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The keys above them, when the install made them and nothing else uses
  ; them: an empty key holds nothing for anyone.
  DeleteRegKey /ifempty HKCU "Software\Classes\Directory\shell"
  DeleteRegKey /ifempty HKCU "Software\Classes\Directory"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd
