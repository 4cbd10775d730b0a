# cmake -DORVANTA_APP=... -DORVANTA_PREPARED_DRAWINGS=... -DORVANTA_WORK=... -DORVANTA_STAMP=...
#       -P OVPrepareDrawingsRun.cmake
# (the build's step of cmake/OVPreparedDrawings.cmake)
#
# Starts the app with --quit-after-start once for each theme a first start can show, each in an
# empty home of its own (HOME, the XDG folders and a 0700 runtime folder inside the work folder),
# offscreen, with no prepared drawings in view (so it draws every one) and nothing of the build's
# environment that changes what it shows or where it looks. What those starts kept in their caches'
# Drawings folder is gathered in the work folder and then renamed into place, so the prepared
# folder is never half made.
#
# The theme: a first start has no last theme of the user's, so it shows the administrator's
# DefaultTheme (the managed configuration) and the night theme without one (OVThemeManager::
# switchToDefaultTheme). Both starts read a managed configuration of their own, never the build
# machine's: none for the night, DefaultTheme "day" for the day.
foreach(_variable ORVANTA_APP ORVANTA_PREPARED_DRAWINGS ORVANTA_WORK ORVANTA_STAMP)
  if(NOT ${_variable})
    message(FATAL_ERROR "OVPrepareDrawingsRun.cmake needs -D${_variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${ORVANTA_WORK}")
set(_gathered "${ORVANTA_WORK}/Drawings")
file(MAKE_DIRECTORY "${ORVANTA_WORK}/nothing-prepared" "${_gathered}")

set(_day_configuration [[<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>DefaultTheme</key>
	<string>day</string>
</dict>
</plist>
]])

foreach(_theme night day)
  set(_root "${ORVANTA_WORK}/${_theme}")
  file(MAKE_DIRECTORY "${_root}/home" "${_root}/data" "${_root}/config" "${_root}/cache" "${_root}/run")
  file(CHMOD "${_root}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(_configuration "${_root}/managed-configuration.plist")
  if(_theme STREQUAL "day")
    file(WRITE "${_configuration}" "${_day_configuration}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
            --unset=ORVANTA_RESOURCES_DIR --unset=ORVANTA_TAB_SHELL --unset=ORVANTA_START_UP_STEPS
            --unset=QT_SCALE_FACTOR --unset=QT_SCREEN_SCALE_FACTORS --unset=QT_ENABLE_HIGHDPI_SCALING
            --unset=QT_FONT_DPI --unset=QT_STYLE_OVERRIDE --unset=QT_QPA_PLATFORMTHEME
            --unset=LD_DEBUG --unset=LD_DEBUG_OUTPUT
            "HOME=${_root}/home" "XDG_DATA_HOME=${_root}/data" "XDG_CONFIG_HOME=${_root}/config"
            "XDG_CACHE_HOME=${_root}/cache" "XDG_RUNTIME_DIR=${_root}/run"
            "ORVANTA_PREPARED_DIR=${ORVANTA_WORK}/nothing-prepared"
            "ORVANTA_MANAGED_CONFIGURATION=${_configuration}"
            ORVANTA_LOG_QUIET=1 ORVANTA_SECRET_BACKEND=file QT_QPA_PLATFORM=offscreen
            "${ORVANTA_APP}" --quit-after-start
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _output
    TIMEOUT 300)
  if(NOT _result STREQUAL "0")
    message(FATAL_ERROR "The app's start for the ${_theme} theme's drawings failed (${_result}):\n${_output}")
  endif()
  file(GLOB _kept "${_root}/data/orvanta/Library/Caches/Drawings/*.argb32" "${_root}/data/orvanta/Library/Caches/Drawings/*.size")
  if(NOT _kept)
    message(FATAL_ERROR "The app's start for the ${_theme} theme kept no drawings in ${_root}/data/orvanta/Library/Caches/Drawings")
  endif()
  # Both themes share most drawings (the same files at the same sizes, under the same names).
  # The app keeps its files for the user alone; the shipped ones are for everyone to read.
  file(COPY ${_kept} DESTINATION "${_gathered}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# Into place: the old folder goes aside first (a folder cannot be renamed over a full one), so a
# start in between finds none rather than a mix.
if(EXISTS "${ORVANTA_PREPARED_DRAWINGS}")
  file(RENAME "${ORVANTA_PREPARED_DRAWINGS}" "${ORVANTA_WORK}/previous")
endif()
get_filename_component(_prepared_folder "${ORVANTA_PREPARED_DRAWINGS}" DIRECTORY)
file(MAKE_DIRECTORY "${_prepared_folder}")
file(RENAME "${_gathered}" "${ORVANTA_PREPARED_DRAWINGS}")
file(REMOVE_RECURSE "${ORVANTA_WORK}")
file(TOUCH "${ORVANTA_STAMP}")
