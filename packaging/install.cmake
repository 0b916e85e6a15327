# What the package installs besides the executable: the desktop entry, the AppStream metadata, the
# icon at the usual hicolor sizes, the manual page, and the copyright file and changelog that every
# Debian package carries. Included from shell/CMakeLists.txt, next to the executable's own rule.

set(VORN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${VORN_PACKAGING_DIR}/vorn.desktop DESTINATION share/applications
        RENAME org.vorn.vorn.desktop)

# icon.png is the 256 x 256 original; icons/make-sizes scales it down to the smaller sizes.
foreach(size 16 24 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/hicolor/${size}x${size}/org.vorn.vorn.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME org.vorn.vorn.png)

# The generated files are made when CMake configures, not by a build target: `cpack` installs from
# the build tree without building, and a tree built only for the executable must still package.
# gzip -n leaves out the name and time stamp, so the same sources give the same bytes.
set(VORN_PACKAGE_FILES_DIR ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${VORN_PACKAGE_FILES_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VORN_PACKAGING_DIR}/changelog ${VORN_PACKAGING_DIR}/vorn.1
             ${VORN_PACKAGING_DIR}/copyright.cmake ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/LICENSE-Rubik-OFL.txt)

function(vorn_gzip_for_package source output)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source} for the package")
  endif()
endfunction()

# The version is project()'s alone: the program is compiled with it, the AppStream metadata is written
# with it, and the changelog, written by hand, must name it in its newest entry.
file(STRINGS ${VORN_PACKAGING_DIR}/changelog changelog_head LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT changelog_head MATCHES "^vorn \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${changelog_head}', not with version ${PROJECT_VERSION} "
                      "of project(): add an entry for it")
endif()
configure_file(${VORN_PACKAGING_DIR}/org.vorn.vorn.metainfo.xml.in
               ${VORN_PACKAGE_FILES_DIR}/org.vorn.vorn.metainfo.xml @ONLY)
install(FILES ${VORN_PACKAGE_FILES_DIR}/org.vorn.vorn.metainfo.xml DESTINATION share/metainfo)

# The version has no Debian revision, so this is a native package: its changelog is changelog.gz.
vorn_gzip_for_package(${VORN_PACKAGING_DIR}/changelog ${VORN_PACKAGE_FILES_DIR}/changelog.gz)
vorn_gzip_for_package(${VORN_PACKAGING_DIR}/vorn.1 ${VORN_PACKAGE_FILES_DIR}/vorn.1.gz)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                        -DOUTPUT=${VORN_PACKAGE_FILES_DIR}/copyright
                        -P ${VORN_PACKAGING_DIR}/copyright.cmake
                COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${VORN_PACKAGE_FILES_DIR}/copyright ${VORN_PACKAGE_FILES_DIR}/changelog.gz
        DESTINATION share/doc/vorn)
install(FILES ${VORN_PACKAGE_FILES_DIR}/vorn.1.gz DESTINATION share/man/man1)
