# Which doors this machine can build. A door asked for (TESMORA_DESKTOP, ...)
# whose toolkit is not installed is left out with one line saying what is
# missing, so that a machine builds what its packages allow; with
# TESMORA_REQUIRE_ALL_DOORS (CI sets it, as the option or in the environment)
# a missing toolkit fails the configure instead, so no door goes unbuilt
# unnoticed where its release has the toolkit. Only whether a door can be built
# is decided here; a door's own CMakeLists.txt finds its toolkit and picks its
# variant (GIMP 2.10 or 3, for one).
include(FindPkgConfig)

option(TESMORA_REQUIRE_ALL_DOORS "Fail the configure when a door asked for cannot be built here" OFF)
set(tesmora_require_all_doors ${TESMORA_REQUIRE_ALL_DOORS})
if("$ENV{TESMORA_REQUIRE_ALL_DOORS}" MATCHES "^(1|[Oo][Nn]|[Yy][Ee][Ss]|[Tt][Rr][Uu][Ee])$")
  set(tesmora_require_all_doors ON)
endif()

# tesmora_door_left_out(OPTION LABEL REASON): says that door LABEL (switched on
# by OPTION) is not built, and why. The caller adds nothing of the door. The
# switches of the doors left out are listed in doors-left-out.txt in the build
# tree, one a line (scripts/build-debs.sh leaves their packages out by that).
function(tesmora_door_left_out option label reason)
  if(tesmora_require_all_doors)
    message(FATAL_ERROR "${label}: cannot be built here, ${reason} (TESMORA_REQUIRE_ALL_DOORS is on; "
                        "bash scripts/setup.sh installs what the stages need)")
  endif()
  # NOTICE, not STATUS: the line stays in sight where a script hides the configure's chatter.
  message(NOTICE "${label}: skipped, ${reason}")
  set_property(GLOBAL APPEND PROPERTY TESMORA_DOORS_LEFT_OUT ${option})
endfunction()

# Writes doors-left-out.txt: called once the whole tree is read.
function(tesmora_doors_write_left_out)
  get_property(left_out GLOBAL PROPERTY TESMORA_DOORS_LEFT_OUT)
  list(JOIN left_out "\n" text)
  if(text)
    string(APPEND text "\n")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/doors-left-out.txt "${text}")
endfunction()

# tesmora_door_toolkit(DOOR MISSING_VAR): sets MISSING_VAR to what door DOOR
# lacks on this machine, or to "" when its toolkit is all here. Looks only:
# no door's imported targets are made here (Qt 5 and Qt 6 must not meet).
function(tesmora_door_toolkit door missing_var)
  set(missing "")
  if(door STREQUAL "desktop")
    foreach(module gdk-pixbuf-2.0 Qt5Gui Qt6Gui)
      pkg_check_modules(tesmora_probe QUIET ${module})
      if(NOT tesmora_probe_FOUND)
        list(APPEND missing ${module})
      endif()
    endforeach()
    if(missing)
      string(REPLACE ";" ", " missing "no ${missing}")
    endif()
  elseif(door STREQUAL "gimp")
    pkg_check_modules(tesmora_probe QUIET gimpui-2.0>=2.10)
    if(NOT tesmora_probe_FOUND)
      pkg_check_modules(tesmora_probe QUIET gimpui-3.0)
    endif()
    if(NOT tesmora_probe_FOUND)
      set(missing "no libgimp-2.0 or libgimp-3.0")
    endif()
  elseif(door STREQUAL "python")
    find_path(TESMORA_PROBE_PYBIND11 pybind11/pybind11.h)
    find_program(TESMORA_PROBE_PYTHON3_CONFIG python3-config)
    if(NOT TESMORA_PROBE_PYTHON3_CONFIG)
      set(missing "no Python 3 headers (python3-config)")
    elseif(NOT TESMORA_PROBE_PYBIND11)
      set(missing "no pybind11")
    endif()
  endif()
  if(NOT missing AND door MATCHES "^(desktop|gimp)$")
    find_program(TESMORA_PROBE_MSGFMT msgfmt)
    if(NOT TESMORA_PROBE_MSGFMT)
      set(missing "no msgfmt (gettext)")
    endif()
  endif()
  set(${missing_var} "${missing}" PARENT_SCOPE)
endfunction()
