# Windows version resource (Properties > Details) for our Windows binaries,
# filled from the project version so every file shows the same number.
#
#   tesmora_add_version_resource(TARGET "File description" original-file-name)
#
# Does nothing on native builds or for a target this tree does not build (a
# 64-bit tree has no tesmora_spi); adding it twice to one target is harmless.

if(WIN32)
  if(NOT CMAKE_RC_COMPILER)
    # A toolchain file that names only the compiler: windres sits beside it.
    string(REGEX REPLACE "g\\+\\+[^/]*$" "windres" _tesmora_windres "${CMAKE_CXX_COMPILER}")
    set(CMAKE_RC_COMPILER "${_tesmora_windres}")
  endif()
  enable_language(RC)
endif()

set(TESMORA_VERSION_RC_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version.rc.in")

function(tesmora_add_version_resource target description file_name)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(done ${target} TESMORA_HAS_VERSION_RESOURCE)
  if(done)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(tesmora_rc_file_type VFT_APP)
  else()
    set(tesmora_rc_file_type VFT_DLL)
  endif()
  set(tesmora_rc_description "${description}")
  set(tesmora_rc_file_name "${file_name}")
  get_filename_component(tesmora_rc_internal_name "${file_name}" NAME_WE)
  set(rc "${CMAKE_BINARY_DIR}/version_resources/${target}.rc")
  configure_file("${TESMORA_VERSION_RC_TEMPLATE}" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_target_properties(${target} PROPERTIES TESMORA_HAS_VERSION_RESOURCE TRUE)
endfunction()

# Targets other folders define: stamped once the whole tree is read, so the
# order of add_subdirectory calls does not matter.
function(tesmora_add_missing_version_resources)
  if(TARGET tesmora_sph)
    tesmora_add_version_resource(tesmora_sph "Tesmora GRP image plug-in for 64-bit Susie-compatible viewers" tesmora.sph)
  endif()
  if(TARGET tesmora_cli)
    tesmora_add_version_resource(tesmora_cli "Tesmora GRP image tool (info, convert, pack)" tesmora.exe)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tesmora_add_missing_version_resources)
