# The drawings of the first screen, ready-made for a first start (OVKeptDrawing::preparedFolder):
# the built app starts once per theme that a first start can show, offscreen in an empty home of
# its own, and what those starts kept of their SVG drawings (pixels and files' own sizes) goes to
# ${ORVANTA_PREPARED_DIR}/Drawings. Made by the app's own drawing code at the sizes its screens
# really ask for, so a first start with them shows the same pixels. Part of ALL; the two starts
# take well under a second each. They run again when the app, its library, the script, or an
# SVG file or table of resources/ changes (a table can change which files the first screen shows).
file(GLOB_RECURSE _prepared_drawings_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/*.svg ${CMAKE_SOURCE_DIR}/resources/*.plist)
set(_prepared_drawings_stamp ${CMAKE_BINARY_DIR}/prepared-drawings.stamp)
add_custom_command(
  OUTPUT ${_prepared_drawings_stamp}
  COMMAND ${CMAKE_COMMAND}
          -DORVANTA_APP=$<TARGET_FILE:orvanta>
          -DORVANTA_PREPARED_DRAWINGS=${ORVANTA_PREPARED_DIR}/Drawings
          -DORVANTA_WORK=${CMAKE_BINARY_DIR}/prepared-drawings-work
          -DORVANTA_STAMP=${_prepared_drawings_stamp}
          -P ${CMAKE_SOURCE_DIR}/cmake/OVPrepareDrawingsRun.cmake
  DEPENDS orvanta orvanta_lib ${CMAKE_SOURCE_DIR}/cmake/OVPrepareDrawingsRun.cmake ${_prepared_drawings_sources}
  COMMENT "Drawing the first screen's SVG files for a first start"
  VERBATIM)
add_custom_target(orvanta_prepared_drawings ALL DEPENDS ${_prepared_drawings_stamp})
