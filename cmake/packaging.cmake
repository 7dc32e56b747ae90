# The Debian packages (tools/package.sh): velmoro-srt-batch, the command line with no Qt, and
# velmoro-batch-srt-translator, the window, which depends on it: desktop entry, icons from
# icon/icon.ico, AppStream metadata, manual pages (velmoro-srt-batch's made from its --help), and
# CPack's DEB generator, one package per install component (cli, gui).
include(GNUInstallDirs)
set(VELMORO_PACKAGE velmoro-batch-srt-translator)
set(VELMORO_CLI_PACKAGE velmoro-srt-batch)
set(VELMORO_PACKAGING_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${VELMORO_PACKAGING_DIR}")

install(FILES packaging/${VELMORO_PACKAGE}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT gui)
configure_file(packaging/${VELMORO_PACKAGE}.metainfo.xml.in
               "${VELMORO_PACKAGING_DIR}/io.velmoro.batch_srt_translator.metainfo.xml" @ONLY)
install(FILES "${VELMORO_PACKAGING_DIR}/io.velmoro.batch_srt_translator.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)

find_program(ICOTOOL icotool REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

# The .ico holds hand-drawn images at 16, 32, 48 and 64 px, used as they are, and a 256 px one;
# only 128 px is scaled (down from 256).
find_program(PNGTOPAM pngtopam REQUIRED)
find_program(PAMSCALE pamscale REQUIRED)
find_program(PAMTOPNG pamtopng REQUIRED)
set(icons "${VELMORO_PACKAGING_DIR}/icons")
set(outputs)
set(copies)
foreach(size 16 32 48 64 256)
    set(png "${icons}/${size}x${size}/apps/${VELMORO_PACKAGE}.png")
    list(APPEND outputs "${png}")
    list(APPEND copies
        COMMAND ${CMAKE_COMMAND} -E make_directory "${icons}/${size}x${size}/apps"
        COMMAND sh -c "cp \"$1\"/*_${size}x${size}x*.png \"$2\"" sh "${icons}/ico" "${png}")
endforeach()
# icotool reads this .ico whole, but not when asked for one size (it then misreads the PNG).
add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${icons}/ico"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icons}/ico"
    COMMAND ${ICOTOOL} -x -o "${icons}/ico" "${PROJECT_SOURCE_DIR}/icon/icon.ico"
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${icons}/ico"
    DEPENDS "${PROJECT_SOURCE_DIR}/icon/icon.ico" VERBATIM)
set(large "${icons}/256x256/apps/${VELMORO_PACKAGE}.png")
set(png "${icons}/128x128/apps/${VELMORO_PACKAGE}.png")
add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icons}/128x128/apps"
    COMMAND sh -c "\"$1\" -alphapam \"$2\" | \"$3\" -width 128 -height 128 | \"$4\" > \"$5\""
            sh ${PNGTOPAM} ${large} ${PAMSCALE} ${PAMTOPNG} ${png}
    DEPENDS "${large}" VERBATIM)
list(APPEND outputs "${png}")
install(DIRECTORY "${VELMORO_PACKAGING_DIR}/icons/" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        COMPONENT gui)

set(man "${VELMORO_PACKAGING_DIR}/velmoro-srt-batch.1")
add_custom_command(OUTPUT "${man}.gz"
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=translate folders of SubRip subtitles from the command line"
            "--include=${PROJECT_SOURCE_DIR}/packaging/velmoro-srt-batch.h2m"
            --output=${man} $<TARGET_FILE:velmoro-srt-batch>
    COMMAND ${GZIP} -n -9 -f "${man}"
    DEPENDS velmoro-srt-batch "${PROJECT_SOURCE_DIR}/packaging/velmoro-srt-batch.h2m" VERBATIM)
list(APPEND outputs "${man}.gz")
set(window_man "${VELMORO_PACKAGING_DIR}/${VELMORO_PACKAGE}.1")
add_custom_command(OUTPUT "${window_man}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/packaging/${VELMORO_PACKAGE}.1"
            "${window_man}"
    COMMAND ${GZIP} -n -9 -f "${window_man}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/${VELMORO_PACKAGE}.1" VERBATIM)
list(APPEND outputs "${window_man}.gz")
install(FILES "${man}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES "${window_man}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)

set(changelog "${VELMORO_PACKAGING_DIR}/changelog")
add_custom_command(OUTPUT "${changelog}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/packaging/changelog" "${changelog}"
    COMMAND ${GZIP} -n -9 -f "${changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog" VERBATIM)
list(APPEND outputs "${changelog}.gz")
# Each package carries its own copyright, notices and changelog.
set(doc_files packaging/copyright THIRD-PARTY-NOTICES.txt "${changelog}.gz")
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORO_CLI_PACKAGE}
        COMPONENT cli)
install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORO_PACKAGE}
        COMPONENT gui)

add_custom_target(velmoro_package_files ALL DEPENDS ${outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmoro")
set(CPACK_PACKAGE_CONTACT "Velmoro developers <packages@velmoro.invalid>")
# Each description's first line is its package's summary; CPack indents the long text by one
# blank itself.
set(about_engine "Velmoro translates every SubRip (.srt) subtitle file below a folder with
Google's web translation service and writes each translation beside its
source, keeping every cue's number and timing. Optional rules spell out
numbers as Vietnamese words and tidy whitespace; outputs of earlier runs and
repeated files are left out.")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${VELMORO_CLI_PACKAGE})
set(CPACK_DEBIAN_CLI_FILE_NAME "${VELMORO_CLI_PACKAGE}_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_CLI_DESCRIPTION "batch translator for folders of SubRip subtitles (command line)
${about_engine}
.
This package holds velmoro-srt-batch, the command-line program, which needs
no graphical libraries.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME ${VELMORO_PACKAGE})
set(CPACK_DEBIAN_GUI_FILE_NAME "${VELMORO_PACKAGE}_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_GUI_DESCRIPTION "batch translator for folders of SubRip subtitles
${about_engine}
.
This package holds the window, which speaks English, Vietnamese and Chinese.
The command line comes with velmoro-srt-batch.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "${VELMORO_CLI_PACKAGE} (= ${PROJECT_VERSION})")
# Without a Chinese font, the Chinese interface shows boxes.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
