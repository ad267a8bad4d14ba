# The Windows download, made by scripts/package.sh with CPack: a ZIP for
# viewers (the modules, tesmora.exe, licence, install note); and the tool's
# install rules natively. The Debian packages are made from debian/ with
# dpkg-buildpackage, over the install rules of every folder.
# Defined once the whole tree is read, so it sees targets of every folder.
include(GNUInstallDirs)

# A page built in its own tree (web/), shipped in the ZIP and in the tool's package.
set(TESMORA_WEB_PAGE "${CMAKE_SOURCE_DIR}/build/wasm/web/tesmora.html" CACHE FILEPATH
    "The offline page tesmora.html, added to the downloads when it exists")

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

# The Windows ZIP.
function(tesmora_define_zip)
  if(NOT TARGET tesmora_spi)
    return()
  endif()
  set(staged "${CMAKE_BINARY_DIR}/package_files")
  # Notepad on older Japanese Windows needs CRLF and a byte-order mark to show the note right.
  configure_file("${CMAKE_SOURCE_DIR}/docs/INSTALL.txt" "${staged}/INSTALL.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file("${CMAKE_SOURCE_DIR}/LICENSE" "${staged}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  find_program(TESMORA_STRIP_X86_64 x86_64-w64-mingw32-strip)
  tesmora_install_stripped($<TARGET_FILE:tesmora_spi> tesmora.spi "${CMAKE_STRIP}")
  if(TARGET tesmora_cli)
    tesmora_install_stripped($<TARGET_FILE:tesmora_cli> tesmora.exe "${CMAKE_STRIP}")
  endif()
  tesmora_install_stripped("${TESMORA_WIN64_MODULE}" tesmora.sph "${TESMORA_STRIP_X86_64}" OPTIONAL)
  install(FILES "${staged}/INSTALL.txt" "${staged}/LICENSE.txt" DESTINATION . COMPONENT release)
  install(FILES "${TESMORA_WEB_PAGE}" DESTINATION . COMPONENT release OPTIONAL)
  set(CPACK_PACKAGE_NAME tesmora)
  set(CPACK_PACKAGE_VENDOR "The Tesmora developers")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  set(CPACK_SOURCE_GENERATOR "")
  # Only our own files: rules other folders may add for their libraries stay out.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tesmora;release;/")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GRP image plug-in for Susie-compatible viewers")
  set(CPACK_PACKAGE_FILE_NAME "tesmora-${PROJECT_VERSION}-windows")
  include(CPack)
endfunction()

# The tool's files, for `cmake --install` and the tesmora Debian package.
function(tesmora_install_tool)
  set(staged "${CMAKE_BINARY_DIR}/package_files")
  # Where the built tool is, for scripts such as scripts/make-readme-picture.sh.
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/tesmora-tool-path.txt" CONTENT "$<TARGET_FILE:tesmora_cli>\n")
  find_program(TESMORA_GZIP gzip REQUIRED)
  configure_file("${CMAKE_SOURCE_DIR}/docs/tesmora.1" "${staged}/tesmora.1" @ONLY)
  # Debian keeps manual pages compressed; -n leaves out the time so the file is reproducible.
  add_custom_command(OUTPUT "${staged}/tesmora.1.gz"
    COMMAND "${TESMORA_GZIP}" -9nf "${staged}/tesmora.1" -k
    DEPENDS "${staged}/tesmora.1" VERBATIM)
  # The Japanese manual page (man -L ja tesmora), under the same name in man/ja.
  configure_file("${CMAKE_SOURCE_DIR}/docs/tesmora.ja.1" "${staged}/ja/tesmora.1" @ONLY)
  add_custom_command(OUTPUT "${staged}/ja/tesmora.1.gz"
    COMMAND "${TESMORA_GZIP}" -9nf "${staged}/ja/tesmora.1" -k
    DEPENDS "${staged}/ja/tesmora.1" VERBATIM)
  add_custom_target(tesmora_man_page ALL DEPENDS "${staged}/tesmora.1.gz" "${staged}/ja/tesmora.1.gz")
  install(TARGETS tesmora_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tesmora)
  install(FILES "${staged}/tesmora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tesmora)
  install(FILES "${staged}/ja/tesmora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT tesmora)
  install(FILES "${TESMORA_WEB_PAGE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmora COMPONENT tesmora OPTIONAL)
endfunction()

function(tesmora_define_packages)
  if(WIN32)
    tesmora_define_zip()
    return()
  endif()
  file(REMOVE "${CMAKE_BINARY_DIR}/tesmora-tool-path.txt")
  if(TARGET tesmora_cli)
    tesmora_install_tool()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tesmora_define_packages)
