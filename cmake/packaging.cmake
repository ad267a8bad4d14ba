# The downloads, made by scripts/package.sh with CPack: a Windows build
# packs a ZIP for viewers (the modules, tesmora.exe, licence, install note),
# a native build configured for /usr (the deb preset) packs one Debian
# package per install component: libtesmora1, libtesmora-dev, tesmora (the
# tool), and those front-ends declare.
# Defined once the whole tree is read, so it sees targets of every folder.
include(GNUInstallDirs)

set(TESMORA_MAINTAINER "The Tesmora developers <tesmora@example.org>")
set(TESMORA_HOMEPAGE "https://tesmora.example.org/")
set(TESMORA_DEB_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging/deb")
cmake_path(NORMAL_PATH TESMORA_DEB_DIR)

# Declares the Debian package made of install COMPONENT `name`:
#   tesmora_deb_package(NAME SUMMARY "one line" DESCRIPTION "paragraph"
#                       [DEPENDS "dep, dep"] [RECOMMENDS "..."] [SUGGESTS "..."]
#                       [SECTION s] [CONTROL_EXTRA file...] [SHLIBDEPS] [ARCH_ALL]
#                       [SYMBOLS file] [COPYRIGHT file] [LINTIAN_OVERRIDES file])
# DEPENDS is written as given ("libtesmora1 (= @VERSION@)" may use @VERSION@,
# the full package version); SHLIBDEPS adds what dpkg-shlibdeps finds for the
# package's ELF files, libtesmora1 (>= x) included. CONTROL_EXTRA files go
# into the control archive by their names (postinst, triggers...). SYMBOLS is
# the dpkg-gensymbols file of a package shipping a public shared library: it
# must match the library's exports exactly, and the package gets it and a
# shlibs file. COPYRIGHT defaults to packaging/deb/copyright (DEP-5).
# LINTIAN_OVERRIDES adds to packaging/deb/lintian-overrides, shipped together
# as /usr/share/lintian/overrides/NAME; give each override a comment saying why.
# Relative file names are taken from the calling folder.
function(tesmora_deb_package name)
  set(files CONTROL_EXTRA SYMBOLS COPYRIGHT LINTIAN_OVERRIDES)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHLIBDEPS;ARCH_ALL"
    "SUMMARY;DESCRIPTION;SECTION;DEPENDS;RECOMMENDS;SUGGESTS;SYMBOLS;COPYRIGHT;LINTIAN_OVERRIDES" "CONTROL_EXTRA")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SUMMARY OR NOT arg_DESCRIPTION)
    message(FATAL_ERROR "tesmora_deb_package(${name}): needs SUMMARY and DESCRIPTION; unknown: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(field IN LISTS files)
    set(absolute "")
    foreach(file IN LISTS arg_${field})
      get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND absolute "${file}")
    endforeach()
    set(arg_${field} "${absolute}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESMORA_DEB_PACKAGES ${name})
  foreach(field SUMMARY DESCRIPTION SECTION DEPENDS RECOMMENDS SUGGESTS SHLIBDEPS ARCH_ALL ${files})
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

# The tool's files, for `cmake --install` and its Debian package.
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
  add_custom_target(tesmora_man_page ALL DEPENDS "${staged}/tesmora.1.gz")
  install(TARGETS tesmora_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tesmora)
  install(FILES "${staged}/tesmora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tesmora)
  install(FILES "${TESMORA_WEB_PAGE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmora COMPONENT tesmora OPTIONAL)
  # dpkg-shlibdeps names the libraries the tool links (libpng, libimagequant, libtesmora1) as dependencies.
  tesmora_deb_package(tesmora SHLIBDEPS SECTION graphics
    COPYRIGHT "${TESMORA_DEB_DIR}/tesmora/copyright"
    LINTIAN_OVERRIDES "${TESMORA_DEB_DIR}/tesmora/lintian-overrides"
    SUMMARY "inspect, convert and pack GRP images"
    DESCRIPTION "tesmora reads GRP images (SZDD-compressed 8-bit palettised pictures):
it lists their sizes, converts whole folders of them to PNG or BMP in
parallel, and packs PNG or BMP pictures back into GRP files that classic
SZDD tools also expand. The plug-in for Windows viewers is a separate
download.")
endfunction()

# The Debian version: the newest entry of packaging/deb/changelog, which must
# be for the project's version.
function(tesmora_deb_version out_version out_revision)
  file(STRINGS "${TESMORA_DEB_DIR}/changelog" top LIMIT_COUNT 1)
  string(REPLACE "." "\\." project_version "${PROJECT_VERSION}")
  if(NOT top MATCHES "^tesmora \\((${project_version})-([0-9]+)\\) ")
    message(FATAL_ERROR "packaging/deb/changelog: the newest entry is '${top}'; "
                        "the project is ${PROJECT_VERSION}: add an entry 'tesmora (${PROJECT_VERSION}-1)'")
  endif()
  set(${out_version} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${out_revision} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Every declared package as a CPack DEB component, with the files Debian
# puts in each: copyright, changelogs, lintian overrides.
function(tesmora_define_debs)
  get_property(deb_packages GLOBAL PROPERTY TESMORA_DEB_PACKAGES)
  if(NOT deb_packages)
    return()
  endif()
  tesmora_deb_version(deb_upstream deb_revision)
  set(staged "${CMAKE_BINARY_DIR}/package_files")
  set(work "${CMAKE_BINARY_DIR}/deb-control")
  find_program(TESMORA_GZIP gzip REQUIRED)
  # Debian's changelog and the project's own (the upstream changelog.gz), as dh_installchangelogs names them.
  foreach(log changelog.Debian changelog)
    if(log STREQUAL changelog)
      set(source "${CMAKE_SOURCE_DIR}/CHANGELOG.md")
    else()
      set(source "${TESMORA_DEB_DIR}/changelog")
    endif()
    add_custom_command(OUTPUT "${staged}/${log}.gz"
      COMMAND "${TESMORA_GZIP}" -9nc "${source}" > "${staged}/${log}.gz"
      DEPENDS "${source}" VERBATIM)
    list(APPEND logs "${staged}/${log}.gz")
  endforeach()
  add_custom_target(tesmora_deb_changelogs ALL DEPENDS ${logs})

  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${deb_packages})
  set(CPACK_TESMORA_DEB_PACKAGES ${deb_packages})
  foreach(package IN LISTS deb_packages)
    string(TOUPPER "${package}" P)
    foreach(field SUMMARY DESCRIPTION SECTION DEPENDS RECOMMENDS SUGGESTS SHLIBDEPS ARCH_ALL
                  CONTROL_EXTRA SYMBOLS COPYRIGHT LINTIAN_OVERRIDES)
      get_property(${field} GLOBAL PROPERTY TESMORA_DEB_${package}_${field})
    endforeach()
    if(NOT COPYRIGHT)
      set(COPYRIGHT "${TESMORA_DEB_DIR}/copyright")
    endif()
    set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package})
    install(FILES "${COPYRIGHT}" DESTINATION ${doc} RENAME copyright COMPONENT ${package})
    install(FILES ${logs} DESTINATION ${doc} COMPONENT ${package})
    # Lintian reads overrides a package ships: the common ones, then the package's own.
    set(overrides "")
    foreach(file "${TESMORA_DEB_DIR}/lintian-overrides" ${LINTIAN_OVERRIDES})
      file(READ "${file}" text)
      string(APPEND overrides "${text}")
      set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    endforeach()
    file(CONFIGURE OUTPUT "${staged}/lintian/${package}" CONTENT "${overrides}" @ONLY)
    install(FILES "${staged}/lintian/${package}" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            COMPONENT ${package})
    foreach(field DEPENDS RECOMMENDS SUGGESTS)
      string(REPLACE "@VERSION@" "${deb_upstream}-${deb_revision}" ${field} "${${field}}")
      set(CPACK_DEBIAN_${P}_PACKAGE_${field} "${${field}}")
    endforeach()
    set(CPACK_DEBIAN_${P}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_${P}_FILE_NAME DEB-DEFAULT)
    set(CPACK_COMPONENT_${P}_DESCRIPTION "${SUMMARY}\n${DESCRIPTION}")
    set(CPACK_DEBIAN_${P}_DESCRIPTION "${SUMMARY}\n${DESCRIPTION}")
    if(SECTION)
      set(CPACK_DEBIAN_${P}_PACKAGE_SECTION ${SECTION})
    endif()
    # deb-finish.cmake writes the symbols and shlibs files before CPack copies them.
    if(SYMBOLS)
      list(APPEND CONTROL_EXTRA "${work}/${package}/symbols" "${work}/${package}/shlibs")
    endif()
    if(CONTROL_EXTRA)
      set(CPACK_DEBIAN_${P}_PACKAGE_CONTROL_EXTRA "${CONTROL_EXTRA}")
    endif()
    if(ARCH_ALL)
      set(CPACK_DEBIAN_${P}_PACKAGE_ARCHITECTURE all)
    endif()
    set(CPACK_TESMORA_${P}_SHLIBDEPS ${SHLIBDEPS})
    set(CPACK_TESMORA_${P}_SYMBOLS "${SYMBOLS}")
  endforeach()

  set(CPACK_PACKAGE_NAME tesmora)
  set(CPACK_PACKAGE_VENDOR "The Tesmora developers")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tesmora;ALL;/")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before every package's own synopsis.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION "${deb_upstream}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${deb_revision}")
  set(CPACK_DEBIAN_PACKAGE_SOURCE tesmora)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESMORA_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESMORA_HOMEPAGE}")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Stripping, dependencies and symbols are Debian's way, in deb-finish.cmake:
  # CPack's own would drop .comment nowhere and call ldconfig from maintainer scripts.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/deb-finish.cmake")
  set(CPACK_TESMORA_UPSTREAM_VERSION "${deb_upstream}")
  set(CPACK_TESMORA_WORK "${work}")
  set(CPACK_TESMORA_STRIP "${CMAKE_STRIP}")
  set(CPACK_TESMORA_READELF "${CMAKE_READELF}")
  include(CPack)
endfunction()

function(tesmora_define_packages)
  if(WIN32)
    tesmora_define_zip()
    return()
  endif()
  # scripts/package.sh looks for CPackConfig.cmake to tell whether .debs can be made.
  file(REMOVE "${CMAKE_BINARY_DIR}/CPackConfig.cmake" "${CMAKE_BINARY_DIR}/tesmora-tool-path.txt")
  if(TARGET tesmora_cli)
    tesmora_install_tool()
  endif()
  if(EMSCRIPTEN)
    return()
  endif()
  # Debian's paths (the multiarch libdir above all) come from GNUInstallDirs only for /usr.
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(STATUS "Debian packages: made from a tree configured for /usr (cmake --preset deb)")
    return()
  endif()
  tesmora_define_debs()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tesmora_define_packages)
