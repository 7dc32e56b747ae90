# The Debian package (tools/package.sh): desktop entry, icons made from icon/icon.ico, AppStream
# metadata, the manual page of velmoro-srt-batch made from its --help, and CPack's DEB generator.
include(GNUInstallDirs)
set(VELMORO_PACKAGE velmoro-batch-srt-translator)
set(VELMORO_PACKAGING_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${VELMORO_PACKAGING_DIR}")

install(FILES packaging/${VELMORO_PACKAGE}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/${VELMORO_PACKAGE}.metainfo.xml.in
               "${VELMORO_PACKAGING_DIR}/io.velmoro.batch_srt_translator.metainfo.xml" @ONLY)
install(FILES "${VELMORO_PACKAGING_DIR}/io.velmoro.batch_srt_translator.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright THIRD-PARTY-NOTICES.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORO_PACKAGE})

find_program(ICOTOOL icotool REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

# The .ico's 256 px image is PNG; its smaller ones are bitmaps that icotool refuses, so the theme's
# sizes are scaled down from the 256 px one.
find_program(PNGTOPAM pngtopam REQUIRED)
find_program(PAMSCALE pamscale REQUIRED)
find_program(PAMTOPNG pamtopng REQUIRED)
set(icons "${VELMORO_PACKAGING_DIR}/icons")
set(large "${icons}/256x256/apps/${VELMORO_PACKAGE}.png")
add_custom_command(OUTPUT "${large}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icons}/256x256/apps"
    COMMAND ${ICOTOOL} -x --width=256 --height=256 -o "${large}" "${PROJECT_SOURCE_DIR}/icon/icon.ico"
    DEPENDS "${PROJECT_SOURCE_DIR}/icon/icon.ico" VERBATIM)
set(outputs "${large}")
foreach(size 16 32 48 64 128)
    set(png "${icons}/${size}x${size}/apps/${VELMORO_PACKAGE}.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${icons}/${size}x${size}/apps"
        COMMAND sh -c "\"$1\" -alphapam \"$2\" | \"$3\" -width $4 -height $4 | \"$5\" > \"$6\""
                sh ${PNGTOPAM} ${large} ${PAMSCALE} ${size} ${PAMTOPNG} ${png}
        DEPENDS "${large}" VERBATIM)
    list(APPEND outputs "${png}")
endforeach()
install(DIRECTORY "${VELMORO_PACKAGING_DIR}/icons/" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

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
install(FILES "${man}.gz" "${window_man}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(changelog "${VELMORO_PACKAGING_DIR}/changelog")
add_custom_command(OUTPUT "${changelog}.gz"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/packaging/changelog" "${changelog}"
    COMMAND ${GZIP} -n -9 -f "${changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog" VERBATIM)
list(APPEND outputs "${changelog}.gz")
install(FILES "${changelog}.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORO_PACKAGE})

add_custom_target(velmoro_package_files ALL DEPENDS ${outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELMORO_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmoro")
set(CPACK_PACKAGE_CONTACT "Velmoro developers <packages@velmoro.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch translator for folders of SubRip subtitles")
# CPack puts the summary on the first line itself: the description is the long text only.
# CPack indents every line of it by one blank itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmoro translates every SubRip (.srt) subtitle file below a folder with
Google's web translation service and writes each translation beside its
source, keeping every cue's number and timing. Optional rules spell out
numbers as Vietnamese words and tidy whitespace; outputs of earlier runs and
repeated files are left out. The window speaks English, Vietnamese and
Chinese, and velmoro-srt-batch runs the same engine from the command line.")
# Without a Chinese font, the Chinese interface shows boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME "${VELMORO_PACKAGE}_${PROJECT_VERSION}_amd64.deb")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/dist")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
