; The Windows installer, tesmora-X.Y.Z-setup.exe, made by make-installer.sh:
;   makensis -DVERSION=X.Y.Z -DSTAGE=folder -DOUTFILE=setup.exe tesmora.nsi
; STAGE holds LICENSE.txt, INSTALL.txt, tesmora.exe, wic32/tesmora-wic.dll,
; wic64/tesmora-wic.dll, tesmora.spi, tesmora.sph and, when built, tesmora.html.
;
; It installs the WIC codec (the 32-bit one for 32-bit programs, and on
; 64-bit Windows the 64-bit one, for Explorer, Photos and Paint), registered
; for every user (in Program Files, as an administrator) or just for the one
; who runs it (in %LOCALAPPDATA%\Programs, without administrator rights);
; tesmora.exe and the page; the notes; and, when asked, copies the Susie
; plug-ins into a folder the user picks. English and Japanese, /S for a
; silent install, /AllUsers or /CurrentUser for the kind (an administrator
; gets all users unless /CurrentUser says otherwise), /SUSIE=folder copies
; the plug-ins there too. The uninstaller takes away every file and key the
; installer made. docs/wic-registry.md lists the keys.
Unicode true
SetCompressor /SOLID lzma

; MultiUser.nsh (NSIS's own): the page "for anyone using this computer" or
; "just for me", the command line switches, and for the user the known
; folder FOLDERID_UserProgramFiles (%LOCALAPPDATA%\Programs). Administrator
; rights are asked for only when the user has them (highest available).
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Tesmora"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_FUNCTION InstallModeChosen
!define MULTIUSER_NOUNINSTALL
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "$(AllUsersNotPossible)"
!include "MultiUser.nsh"

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!ifndef VERSION | STAGE | OUTFILE
  !error "define VERSION, STAGE and OUTFILE (see make-installer.sh)"
!endif

!define UNINSTALL_LIST "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_LIST}\Tesmora"

Name "Tesmora ${VERSION}"
OutFile "${OUTFILE}"
; No InstallDir: $INSTDIR is empty unless /D= names a folder, and the kind
; of installation picks the default.
BrandingText "Tesmora ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tesmora"
VIAddVersionKey /LANG=1033 "CompanyName" "The Tesmora developers"
VIAddVersionKey /LANG=1033 "FileDescription" "Tesmora ${VERSION} setup: GRP pictures in Windows"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Tesmora developers. MIT License."

; The folder the Susie plug-ins are copied into, and the outermost folder of
; its path that had to be made for them (empty when it was there).
Var SusieDir
Var SusieDirMade
; The folder /D= named, if any.
Var FolderGiven
; What regsvr32 is told besides the DLL: nothing for every user, the codec's
; DllInstall "user" for the current user (see wic/exports.cpp).
Var RegsvrScope

!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
; The plug-in folder, asked only when its part is chosen.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SusiePagePre
!define MUI_DIRECTORYPAGE_VARIABLE $SusieDir
!define MUI_PAGE_HEADER_TEXT "$(SusieHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(SusieSubheader)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(SusieText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SecCodecName ${LANG_ENGLISH} "GRP pictures in Windows (WIC codec)"
LangString SecCodecName ${LANG_JAPANESE} "Windows で GRP 画像を表示（WIC コーデック）"
LangString SecCodecText ${LANG_ENGLISH} "Explorer thumbnails and preview, Photos, Paint and every program that opens pictures through Windows Imaging Component."
LangString SecCodecText ${LANG_JAPANESE} "エクスプローラーの縮小表示とプレビュー、フォト、ペイントなど、Windows Imaging Component で画像を開くすべてのプログラムで GRP 画像を表示します。"
LangString SecToolName ${LANG_ENGLISH} "tesmora.exe and the offline page"
LangString SecToolName ${LANG_JAPANESE} "tesmora.exe とオフラインページ"
LangString SecToolText ${LANG_ENGLISH} "The command-line tool (info, convert, pack) and tesmora.html, which shows and converts GRP files in a browser."
LangString SecToolText ${LANG_JAPANESE} "コマンドラインツール（info、convert、pack）と、ブラウザーで GRP を表示・変換する tesmora.html を入れます。"
LangString SecSusieName ${LANG_ENGLISH} "Susie plug-ins into a viewer's folder"
LangString SecSusieName ${LANG_JAPANESE} "Susie プラグインをビューアーのフォルダーへ"
LangString SecSusieText ${LANG_ENGLISH} "Copies tesmora.spi (32-bit viewers) and tesmora.sph (64-bit viewers) into the plug-in folder you pick next."
LangString SecSusieText ${LANG_JAPANESE} "tesmora.spi（32 ビット版ビューアー用）と tesmora.sph（64 ビット版ビューアー用）を、次に選ぶプラグインフォルダーへコピーします。"
LangString SusieHeader ${LANG_ENGLISH} "Plug-in folder"
LangString SusieHeader ${LANG_JAPANESE} "プラグインフォルダー"
LangString SusieSubheader ${LANG_ENGLISH} "Where your Susie-compatible viewer looks for plug-ins."
LangString SusieSubheader ${LANG_JAPANESE} "Susie 互換ビューアーがプラグインを探すフォルダーです。"
LangString SusieText ${LANG_ENGLISH} "tesmora.spi and tesmora.sph will be copied into this folder. The uninstaller removes them again."
LangString SusieText ${LANG_JAPANESE} "tesmora.spi と tesmora.sph をこのフォルダーにコピーします。アンインストールすると削除します。"
LangString AllUsersNotPossible ${LANG_ENGLISH} "Installing for all users needs administrator rights. Run the installer again with /CurrentUser to install just for you."
LangString AllUsersNotPossible ${LANG_JAPANESE} "すべてのユーザー向けのインストールには管理者の権限が必要です。自分だけにインストールするには、/CurrentUser を付けてもう一度実行してください。"
LangString RegisterFailed ${LANG_ENGLISH} "The WIC codec could not be registered (regsvr32 gave $0)."
LangString RegisterFailed ${LANG_JAPANESE} "WIC コーデックを登録できませんでした（regsvr32 の終了コード $0）。"

; regsvr32 of the system's own width for the 64-bit codec, the 32-bit one for the other.
!macro Regsvr32 WIDTH ARGS
  ${If} "${WIDTH}" == "64"
    ${DisableX64FSRedirection}
  ${EndIf}
  ExecWait '"$SYSDIR\regsvr32.exe" /s ${ARGS} $RegsvrScope "$INSTDIR\wic${WIDTH}\tesmora-wic.dll"' $0
  ${If} "${WIDTH}" == "64"
    ${EnableX64FSRedirection}
  ${EndIf}
!macroend

Section "!$(SecCodecName)" SecCodec
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/INSTALL.txt"
  SetOutPath "$INSTDIR\wic32"
  File "${STAGE}/wic32/tesmora-wic.dll"
  !insertmacro Regsvr32 32 ""
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION "$(RegisterFailed)" /SD IDOK
  ${EndIf}
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\wic64"
    File "${STAGE}/wic64/tesmora-wic.dll"
    !insertmacro Regsvr32 64 ""
    ${If} $0 != 0
      MessageBox MB_ICONEXCLAMATION "$(RegisterFailed)" /SD IDOK
    ${EndIf}
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Whether the list of programs itself is new (a user's may be): then the
  ; uninstaller takes it away again with our entry, when nothing else is in it.
  ClearErrors
  EnumRegKey $R3 SHCTX "${UNINSTALL_LIST}" 0
  ${If} ${Errors}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "UninstallListMade" 1
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Tesmora ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Tesmora developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(SecToolName)" SecTool
  SetOutPath "$INSTDIR"
  File "${STAGE}/tesmora.exe"
  !if /FileExists "${STAGE}/tesmora.html"
    File "${STAGE}/tesmora.html"
  !endif
SectionEnd

Section /o "$(SecSusieName)" SecSusie
  StrCpy $SusieDirMade ""
  StrCpy $R2 $SusieDir
  ${DoWhile} $R2 != ""
    ${If} ${FileExists} "$R2\*.*"
      ${Break}
    ${EndIf}
    StrCpy $SusieDirMade $R2
    ${GetParent} $R2 $R2
  ${Loop}
  SetOutPath "$SusieDir"
  File "${STAGE}/tesmora.spi"
  File "${STAGE}/tesmora.sph"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "SusieFolder" "$SusieDir"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "SusieFolderMade" "$SusieDirMade"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCodec} "$(SecCodecText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecTool} "$(SecToolText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecSusie} "$(SecSusieText)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

!insertmacro GetParent
!insertmacro un.GetParent

Function .onInit
  StrCpy $FolderGiven $INSTDIR
  !insertmacro MULTIUSER_INIT
  StrCpy $SusieDir "$PROGRAMFILES\Susie\plugin"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SUSIE=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 != ""
    StrCpy $SusieDir $R1
    !insertmacro SelectSection ${SecSusie}
  ${EndIf}
FunctionEnd

; Called by MultiUser.nsh whenever the kind of installation is set (in
; .onInit and on its page): SHCTX and the shell folders follow it already.
Function InstallModeChosen
  ${If} $MultiUser.InstallMode == "CurrentUser"
    StrCpy $RegsvrScope "/n /i:user"
  ${Else}
    StrCpy $RegsvrScope ""
  ${EndIf}
  ${If} $FolderGiven != ""
    StrCpy $INSTDIR $FolderGiven
  ${EndIf}
FunctionEnd

; The uninstaller removes what its installation made: for the current user
; when the user's list of programs names its folder, else for every user.
Function un.onInit
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext current
    StrCpy $RegsvrScope "/n /i:user"
  ${Else}
    SetShellVarContext all
    StrCpy $RegsvrScope ""
  ${EndIf}
FunctionEnd

Function SusiePagePre
  ${IfNot} ${SectionIsSelected} ${SecSusie}
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ${If} ${RunningX64}
    !insertmacro Regsvr32 64 "/u"
  ${EndIf}
  !insertmacro Regsvr32 32 "/u"
  ; A program may still hold a codec: then it goes at the next start.
  Delete /REBOOTOK "$INSTDIR\wic64\tesmora-wic.dll"
  Delete /REBOOTOK "$INSTDIR\wic32\tesmora-wic.dll"
  RMDir "$INSTDIR\wic64"
  RMDir "$INSTDIR\wic32"
  Delete "$INSTDIR\tesmora.exe"
  Delete "$INSTDIR\tesmora.html"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\INSTALL.txt"

  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "SusieFolder"
  ${If} $1 != ""
    Delete "$1\tesmora.spi"
    Delete "$1\tesmora.sph"
    ; The folders made for them, inside out, as far as they are empty.
    ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "SusieFolderMade"
    ${If} $2 != ""
      ${DoWhile} $1 != ""
        RMDir "$1"
        ${If} $1 == $2
          ${Break}
        ${EndIf}
        ${GetParent} $1 $1
      ${Loop}
    ${EndIf}
  ${EndIf}

  ReadRegDWORD $3 SHCTX "${UNINSTALL_KEY}" "UninstallListMade"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $3 == 1
    DeleteRegKey /ifempty SHCTX "${UNINSTALL_LIST}"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
