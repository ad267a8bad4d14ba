# The downloads, made by scripts/package.sh with CPack: a Windows build
# packs a ZIP for viewers (the modules, tesmora.exe, licence, install note),
# a native build packs one Debian package per install component: libtesmora1,
# libtesmora-dev, tesmora (the tool), and those front-ends declare.
# Defined once the whole tree is read, so it sees targets of every folder.

# Declares the Debian package made of install COMPONENT `name`:
#   tesmora_deb_package(NAME SUMMARY "one line" DESCRIPTION "paragraph"
#                       [DEPENDS "dep, dep"] [SECTION s] [CONTROL_EXTRA file...]
#                       [SHLIBDEPS] [ARCH_ALL])
# DEPENDS is written as given ("libtesmora1 (= @VERSION@)" may use @VERSION@);
# SHLIBDEPS adds what dpkg-shlibdeps finds for the package's binaries.
function(tesmora_deb_package name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHLIBDEPS;ARCH_ALL" "SUMMARY;DESCRIPTION;SECTION;DEPENDS"
                        "CONTROL_EXTRA")
  set_property(GLOBAL APPEND PROPERTY TESMORA_DEB_PACKAGES ${name})
  foreach(field SUMMARY DESCRIPTION SECTION DEPENDS CONTROL_EXTRA SHLIBDEPS ARCH_ALL)
    set_property(GLOBAL PROPERTY TESMORA_DEB_${name}_${field} "${arg_${field}}")
  endforeach()
endfunction()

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

function(tesmora_define_packages)
  if(NOT WIN32 AND TARGET tesmora_cli)
    # dpkg-shlibdeps names the libraries the tool links (libpng, libimagequant) as dependencies.
    tesmora_deb_package(tesmora SHLIBDEPS SECTION graphics
      SUMMARY "inspect, convert and pack GRP images"
      DESCRIPTION "tesmora reads GRP images (SZDD-compressed 8-bit palettised pictures):
it lists their sizes, converts whole folders of them to PNG or BMP in
parallel, and packs PNG or BMP pictures back into GRP files that classic
SZDD tools also expand. The plug-in for Windows viewers is a separate
download.")
  endif()
  set(docs "${CMAKE_SOURCE_DIR}/docs")
  set(staged "${CMAKE_BINARY_DIR}/package_files")

  set(CPACK_PACKAGE_NAME tesmora)
  set(CPACK_PACKAGE_VENDOR "The Tesmora developers")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  # Only our own files: rules other folders may add for their libraries stay out.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tesmora;release;/")
  get_property(deb_packages GLOBAL PROPERTY TESMORA_DEB_PACKAGES)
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
    install(FILES "${TESMORA_WEB_PAGE}" DESTINATION . COMPONENT release OPTIONAL)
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
    install(TARGETS tesmora_cli RUNTIME DESTINATION bin COMPONENT tesmora)
    install(FILES "${staged}/tesmora.1.gz" DESTINATION share/man/man1 COMPONENT tesmora)
    install(FILES "${TESMORA_WEB_PAGE}" DESTINATION share/tesmora COMPONENT tesmora OPTIONAL)
    foreach(package IN LISTS deb_packages)
      install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION share/doc/${package}
              RENAME copyright COMPONENT ${package})
      install(FILES "${CMAKE_SOURCE_DIR}/CHANGELOG.md" DESTINATION share/doc/${package} COMPONENT ${package})
    endforeach()
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tesmora;ALL;/")
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL ${deb_packages})
    foreach(package IN LISTS deb_packages)
      string(TOUPPER "${package}" P)
      foreach(field SUMMARY DESCRIPTION SECTION DEPENDS CONTROL_EXTRA SHLIBDEPS ARCH_ALL)
        get_property(${field} GLOBAL PROPERTY TESMORA_DEB_${package}_${field})
      endforeach()
      string(REPLACE "@VERSION@" "${PROJECT_VERSION}" DEPENDS "${DEPENDS}")
      set(CPACK_DEBIAN_${P}_PACKAGE_NAME ${package})
      set(CPACK_DEBIAN_${P}_FILE_NAME DEB-DEFAULT)
      set(CPACK_COMPONENT_${P}_DESCRIPTION "${SUMMARY}\n${DESCRIPTION}")
      set(CPACK_DEBIAN_${P}_DESCRIPTION "${SUMMARY}\n${DESCRIPTION}")
      if(DEPENDS)
        set(CPACK_DEBIAN_${P}_PACKAGE_DEPENDS "${DEPENDS}")
      endif()
      if(SECTION)
        set(CPACK_DEBIAN_${P}_PACKAGE_SECTION ${SECTION})
      endif()
      if(CONTROL_EXTRA)
        set(CPACK_DEBIAN_${P}_PACKAGE_CONTROL_EXTRA "${CONTROL_EXTRA}")
      endif()
      set(CPACK_DEBIAN_${P}_PACKAGE_SHLIBDEPS ${SHLIBDEPS})
      if(ARCH_ALL)
        set(CPACK_DEBIAN_${P}_PACKAGE_ARCHITECTURE all)
      endif()
    endforeach()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tesmora developers")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GRP images: library, tools and front-ends")
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tesmora_define_packages)
