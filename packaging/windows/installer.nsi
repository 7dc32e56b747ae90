; The Windows installer (tools/windows-release.sh runs makensis on it). It installs for the
; current user only, with no administrator rights, into %LOCALAPPDATA%\Programs, adds a
; Start-menu shortcut and an uninstaller that Apps & features lists. Its own language follows
; the system's: English, Vietnamese or Simplified Chinese.
; makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe>
; A 64-bit installer for 64-bit programs (it also runs where wine has no 32-bit part).
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Velmoro Batch SRT Translator"
!define KEY "VelmoroBatchSRTTranslator"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"
!define WINDOW_EXE "velmoro-batch-srt-translator.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${KEY}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "CompanyName" "Velmoro"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 Velmoro developers; GPL-3.0-or-later"

!define MUI_ICON "${STAGE}\icon\icon.ico"
!define MUI_UNICON "${STAGE}\icon\icon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${WINDOW_EXE}"
!define MUI_FINISHPAGE_TEXT "$(FINISH_TEXT)"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used where the system's is none of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Vietnamese"
!insertmacro MUI_LANGUAGE "SimpChinese"

; A short name, so that the tree does not clip it; the description panel says the rest.
LangString SETTINGS_SECTION ${LANG_ENGLISH} "Remove my settings"
LangString SETTINGS_SECTION ${LANG_VIETNAMESE} "Xóa cài đặt của tôi"
LangString SETTINGS_SECTION ${LANG_SIMPCHINESE} "删除我的设置"
LangString SETTINGS_DESC ${LANG_ENGLISH} "Also delete your settings and translation memory (in AppData\Local). Leave it unticked to keep them for a later install."
LangString SETTINGS_DESC ${LANG_VIETNAMESE} "Xóa luôn cài đặt và bộ nhớ dịch của bạn (trong AppData\Local). Để trống nếu muốn giữ lại cho lần cài sau."
LangString SETTINGS_DESC ${LANG_SIMPCHINESE} "同时删除您的设置和翻译记忆（位于 AppData\Local）。不勾选则保留，供以后安装时使用。"

LangString FINISH_TEXT ${LANG_ENGLISH} "${PRODUCT} ${VERSION} is installed.$\r$\n$\r$\nIt is free software (GPL-3.0-or-later). Its source code is released beside this installer, as ${KEY}-${VERSION}-source.tar.gz.$\r$\n$\r$\nClick Finish to close Setup."
LangString FINISH_TEXT ${LANG_VIETNAMESE} "Đã cài đặt ${PRODUCT} ${VERSION}.$\r$\n$\r$\nĐây là phần mềm tự do (GPL-3.0-or-later). Mã nguồn được phát hành cùng bộ cài này, trong tệp ${KEY}-${VERSION}-source.tar.gz.$\r$\n$\r$\nBấm Kết thúc để đóng."
LangString FINISH_TEXT ${LANG_SIMPCHINESE} "${PRODUCT} ${VERSION} 已安装。$\r$\n$\r$\n本程序是自由软件（GPL-3.0-or-later），其源代码与本安装程序一同发布，文件名为 ${KEY}-${VERSION}-source.tar.gz。$\r$\n$\r$\n单击“完成”关闭安装程序。"

Section "-Program"
    SetOutPath "$INSTDIR"
    File "${STAGE}\${WINDOW_EXE}"
    File "${STAGE}\velmoro-srt-batch.exe"
    File "${STAGE}\LICENSE.txt"
    File "${STAGE}\THIRD-PARTY-NOTICES.txt"
    SetOutPath "$INSTDIR\icon"
    File "${STAGE}\icon\icon.ico"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${WINDOW_EXE}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Velmoro"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${WINDOW_EXE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "-un.Program"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\${WINDOW_EXE}"
    Delete "$INSTDIR\velmoro-srt-batch.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\icon\icon.ico"
    RMDir "$INSTDIR\icon"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless the user ticks it: the settings (and the translation memory beside them) outlive
; a reinstall or an upgrade.
Section /o "un.$(SETTINGS_SECTION)" SecSettings
    RMDir /r "$LOCALAPPDATA\${KEY}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecSettings} $(SETTINGS_DESC)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
