# The downloads, made by scripts/package.sh with CPack: a Windows build
# packs a ZIP for viewers (the modules, tesmora.exe, licence, install note),
# a native build packs a Debian package with the tesmora tool and its man page.
# Defined once the whole tree is read, so it sees targets of every folder.

set(TESMORA_WIN64_MODULE "${CMAKE_SOURCE_DIR}/build/win64/bin/tesmora.sph" CACHE FILEPATH
    "64-bit module from its own build tree, added to the Windows ZIP when it exists")

# Puts a Windows binary into the ZIP without its symbol table: a viewer has no
# use for it, and the module shrinks to a quarter.
function(tesmora_install_stripped file name strip)
  install(PROGRAMS "${file}" DESTINATION . COMPONENT release ${ARGN})
  if(NOT strip)
    return()
  endif()
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${name}\")
    if(EXISTS \"\${installed}\")
      execute_process(COMMAND \"${strip}\" \"\${installed}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot strip \${installed}\")
      endif()
    endif()" COMPONENT release)
endfunction()

function(tesmora_define_packages)
  set(docs "${CMAKE_SOURCE_DIR}/docs")
  set(staged "${CMAKE_BINARY_DIR}/package_files")

  set(CPACK_PACKAGE_NAME tesmora)
  set(CPACK_PACKAGE_VENDOR "The Tesmora developers")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  # Only our own files: rules other folders may add for their libraries stay out.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tesmora;release;/")
  set(CPACK_SOURCE_GENERATOR "")

  if(WIN32)
    if(NOT TARGET tesmora_spi)
      return()
    endif()
    # Notepad on older Japanese Windows needs CRLF and a byte-order mark to show the note right.
    configure_file("${docs}/INSTALL.txt" "${staged}/INSTALL.txt" @ONLY NEWLINE_STYLE CRLF)
    configure_file("${CMAKE_SOURCE_DIR}/LICENSE" "${staged}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
    find_program(TESMORA_STRIP_X86_64 x86_64-w64-mingw32-strip)
    tesmora_install_stripped($<TARGET_FILE:tesmora_spi> tesmora.spi "${CMAKE_STRIP}")
    if(TARGET tesmora_cli)
      tesmora_install_stripped($<TARGET_FILE:tesmora_cli> tesmora.exe "${CMAKE_STRIP}")
    endif()
    tesmora_install_stripped("${TESMORA_WIN64_MODULE}" tesmora.sph "${TESMORA_STRIP_X86_64}" OPTIONAL)
    install(FILES "${staged}/INSTALL.txt" "${staged}/LICENSE.txt" DESTINATION . COMPONENT release)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GRP image plug-in for Susie-compatible viewers")
    set(CPACK_PACKAGE_FILE_NAME "tesmora-${PROJECT_VERSION}-windows")
  else()
    if(NOT TARGET tesmora_cli)
      # scripts/package.sh looks for this file to tell whether a .deb can be made.
      file(REMOVE "${CMAKE_BINARY_DIR}/CPackConfig.cmake" "${CMAKE_BINARY_DIR}/tesmora-tool-path.txt")
      return()
    endif()
    # Where the built tool is, for scripts such as scripts/make-readme-picture.sh.
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/tesmora-tool-path.txt" CONTENT "$<TARGET_FILE:tesmora_cli>\n")
    find_program(TESMORA_GZIP gzip REQUIRED)
    configure_file("${docs}/tesmora.1" "${staged}/tesmora.1" @ONLY)
    # Debian keeps manual pages compressed; -n leaves out the time so the file is reproducible.
    add_custom_command(OUTPUT "${staged}/tesmora.1.gz"
      COMMAND "${TESMORA_GZIP}" -9nf "${staged}/tesmora.1" -k
      DEPENDS "${staged}/tesmora.1" VERBATIM)
    add_custom_target(tesmora_man_page ALL DEPENDS "${staged}/tesmora.1.gz")
    install(TARGETS tesmora_cli RUNTIME DESTINATION bin COMPONENT release)
    install(FILES "${staged}/tesmora.1.gz" DESTINATION share/man/man1 COMPONENT release)
    install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION share/doc/tesmora
            RENAME copyright COMPONENT release)
    install(FILES "${CMAKE_SOURCE_DIR}/CHANGELOG.md" DESTINATION share/doc/tesmora COMPONENT release)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tesmora developers")
    # dpkg-shlibdeps names the libraries the tool links (libpng, libimagequant) as dependencies.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspect, convert and pack GRP images")
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tesmora reads GRP images (SZDD-compressed 8-bit palettised pictures):
it lists their sizes, converts whole folders of them to PNG or BMP in
parallel, and packs PNG or BMP pictures back into GRP files that classic
SZDD tools also expand. The plug-in for Windows viewers is a separate
download.")
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tesmora_define_packages)
