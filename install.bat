@echo off
rem Builds Velmoro Batch SRT Translator for Windows and puts a runnable folder in dist\.
rem Needs Visual Studio 2022 (17.6 or later) or its Build Tools with the C++ workload, which
rem bring vcpkg; gets CMake and Ninja with winget when they are missing.
setlocal
cd /d "%~dp0"

where cmake >nul 2>nul || winget install --silent --accept-source-agreements --accept-package-agreements Kitware.CMake || goto :failed
where ninja >nul 2>nul || winget install --silent --accept-source-agreements --accept-package-agreements Ninja-build.Ninja || goto :failed

rem The compiler environment of Visual Studio's build tools, and the vcpkg they bring.
for /f "usebackq tokens=*" %%i in (`"%ProgramFiles(x86)%\Microsoft Visual Studio\Installer\vswhere.exe" -latest -products * -property installationPath`) do set "VSINSTALL=%%i"
if not defined VSINSTALL (echo Visual Studio 2022 Build Tools with the C++ workload are needed. & goto :failed)
call "%VSINSTALL%\VC\Auxiliary\Build\vcvars64.bat" >nul || goto :failed
if not defined VCPKG_ROOT set "VCPKG_ROOT=%VSINSTALL%\VC\vcpkg"
if not exist "%VCPKG_ROOT%\vcpkg.exe" (echo vcpkg was not found: install it with Visual Studio. & goto :failed)

cmake --preset msvc || goto :failed
cmake --build --preset msvc || goto :failed
cmake --install build\msvc --prefix dist || goto :failed
"build\msvc\vcpkg_installed\x64-windows\tools\Qt6\bin\windeployqt.exe" --release --no-translations dist\bin\velmoro-batch-srt-translator.exe || goto :failed
echo Done: dist\bin\velmoro-batch-srt-translator.exe
exit /b 0

:failed
echo Build failed.
exit /b 1
