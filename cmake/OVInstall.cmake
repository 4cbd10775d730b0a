# `cmake --install build --prefix PREFIX` puts the app where a freedesktop session finds it:
#   PREFIX/bin/orvanta                         the program (it finds its libraries by RPATH)
#   PREFIX/lib/orvanta/                        the library, its on-demand module and PDF backend
#   PREFIX/share/orvanta/resources/            the shipped tables, scripts, pages and themes
#   PREFIX/share/orvanta/prepared/             what the build made for a first start (build/prepared/)
#   PREFIX/share/applications/orvanta.desktop  the launcher, with the app's link scheme and file types
#   PREFIX/share/mime/packages/orvanta.xml     the shared-mime-info description of those file types
# and updates the desktop's MIME and launcher caches under PREFIX where their tools are there.
include(GNUInstallDirs)

set(ORVANTA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/orvanta)
# The installed files keep the search paths they are built with, relative to where they are. An
# installed path that differs from the build tree's would have to be edited in at install time,
# and for that the build tree's search path gets empty entries as room for it: an empty entry is
# the current folder, where every start would then look first for each library it loads. So the
# build tree has the library folder where the program looks for it (a link to src/).
set_target_properties(orvanta PROPERTIES INSTALL_RPATH "$ORIGIN/../${ORVANTA_INSTALL_LIBDIR}")
set_target_properties(orvanta_lib orvanta_ondemand orvanta_qpdf orvanta_pdfdraw PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(orvanta orvanta_lib orvanta_ondemand orvanta_qpdf orvanta_pdfdraw PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
get_filename_component(_library_folder_parent ${CMAKE_BINARY_DIR}/${ORVANTA_INSTALL_LIBDIR} DIRECTORY)
file(MAKE_DIRECTORY ${_library_folder_parent})
file(CREATE_LINK ${CMAKE_BINARY_DIR}/src ${CMAKE_BINARY_DIR}/${ORVANTA_INSTALL_LIBDIR} SYMBOLIC)

install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS orvanta_lib orvanta_ondemand orvanta_qpdf orvanta_pdfdraw
        LIBRARY DESTINATION ${ORVANTA_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${ORVANTA_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta/resources
        PATTERN orvanta.desktop EXCLUDE
        PATTERN orvanta-mime.xml EXCLUDE)
install(DIRECTORY ${ORVANTA_PREPARED_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta/prepared OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/resources/orvanta-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME orvanta.xml)

# The launcher names the installed program by its full path: a prefix of the user's own (such as
# ~/.local) need not be on the PATH of the session that starts it. The prefix is the one given to
# `cmake --install`, so the file is written at install time.
install(CODE "set(ORVANTA_DESKTOP_SOURCE \"${CMAKE_SOURCE_DIR}/resources/orvanta.desktop\")
set(ORVANTA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(ORVANTA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(READ "${ORVANTA_DESKTOP_SOURCE}" _desktop)
  # Quoted as the desktop entry format asks, so that a prefix with a blank stays one argument.
  set(_program "${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}/orvanta")
  if(_program MATCHES "[\"`$\\]")
    message(FATAL_ERROR "The launcher cannot name a program under a prefix with \", `, $ or \\ in it: ${_program}")
  endif()
  string(REPLACE "\nExec=orvanta " "\nExec=\"${_program}\" " _desktop "${_desktop}")
  file(MAKE_DIRECTORY "${_root}/${ORVANTA_DATADIR}/applications")
  file(WRITE "${_root}/${ORVANTA_DATADIR}/applications/orvanta.desktop" "${_desktop}")
  message(STATUS "Installing: ${_root}/${ORVANTA_DATADIR}/applications/orvanta.desktop")
  find_program(_update_mime update-mime-database)
  if(_update_mime)
    execute_process(COMMAND "${_update_mime}" "${_root}/${ORVANTA_DATADIR}/mime" RESULT_VARIABLE _mime_result)
    if(NOT _mime_result EQUAL 0)
      message(WARNING "update-mime-database failed under ${_root}/${ORVANTA_DATADIR}/mime")
    endif()
  endif()
  find_program(_update_desktop update-desktop-database)
  if(_update_desktop)
    execute_process(COMMAND "${_update_desktop}" "${_root}/${ORVANTA_DATADIR}/applications" RESULT_VARIABLE _desktop_result)
  endif()
]])
