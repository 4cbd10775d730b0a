# Compiles a target's sources in batches: each batch is one generated file that includes a few
# sources, so one compiler run reads the common headers for all of them. A clean build costs a
# fraction of one run per file.
#
# Each folder has batches of its own: the sources of one folder (not its subfolders), sorted by
# name, cut into runs of batch_size. A new or removed source therefore changes only batches of
# its own folder, and every other batch stays the same file and hits the compiler cache. Names at
# file scope (anonymous namespace or static) must differ between the files of a folder; for tests,
# between the files of one test executable (scripts/check_floors.py checks both).
#
# The batch files include their sources by paths relative to the calling folder (which must be on
# the target's include path), so the same batch compiles to the same cached object in every
# checkout. A source marked SKIP_UNITY_BUILD_INCLUSION compiles on its own.
#
# targets may be a list of targets whose sources lie in different folders (the library's objects,
# one target per row), with the name of the folder their batches share as a third argument.
function(orvanta_batch_sources targets batch_size)
  set(_root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(_folder ${CMAKE_CURRENT_BINARY_DIR}/${ARGV2})
  else()
    set(_folder ${CMAKE_CURRENT_BINARY_DIR}/${targets}_batches)
  endif()
  set(_folders)
  set(_all_batches)
  foreach(target ${targets})
  get_target_property(_sources ${target} SOURCES)
  set(_folders)
  foreach(_source ${_sources})
    get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_root})
    if(NOT _path MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(_skip ${_path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(_skip)
      continue()
    endif()
    file(RELATIVE_PATH _relative ${_root} ${_path})
    get_filename_component(_dir ${_relative} DIRECTORY)
    string(MD5 _key "${_dir}")
    if(NOT DEFINED _files_${_key})
      list(APPEND _folders ${_dir})
    endif()
    list(APPEND _files_${_key} ${_relative})
    set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()

  set(_batches)
  list(SORT _folders)
  foreach(_dir ${_folders})
    string(MD5 _key "${_dir}")
    set(_files ${_files_${_key}})
    list(SORT _files)
    if(_dir STREQUAL "")
      set(_prefix ${_folder}/batch)
    else()
      set(_prefix ${_folder}/${_dir}/batch)
    endif()
    set(_content "")
    set(_count 0)
    set(_index 0)
    foreach(_relative ${_files})
      string(APPEND _content "#include \"${_relative}\"\n")
      math(EXPR _count "${_count} + 1")
      if(_count EQUAL batch_size)
        file(CONFIGURE OUTPUT ${_prefix}_${_index}.cpp CONTENT "${_content}")
        list(APPEND _batches ${_prefix}_${_index}.cpp)
        math(EXPR _index "${_index} + 1")
        set(_content "")
        set(_count 0)
      endif()
    endforeach()
    if(_count GREATER 0)
      file(CONFIGURE OUTPUT ${_prefix}_${_index}.cpp CONTENT "${_content}")
      list(APPEND _batches ${_prefix}_${_index}.cpp)
    endif()
  endforeach()

  list(APPEND _all_batches ${_batches})
  if(_batches)
    set_source_files_properties(${_batches} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes an included source for a header and warns of a class with a base in an
      # anonymous namespace (a test fixture's, say), which is only a fault in a header that
      # several files include. Each batch includes its sources once.
      set_source_files_properties(${_batches} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    target_sources(${target} PRIVATE ${_batches})
  endif()
  foreach(_dir ${_folders})
    string(MD5 _key "${_dir}")
    unset(_files_${_key})
  endforeach()
  endforeach()

  # Batch files of an earlier configuration (a folder that has fewer batches now, or is gone) go.
  file(GLOB_RECURSE _old ${_folder}/*.cpp)
  foreach(_file ${_old})
    if(NOT _file IN_LIST _all_batches)
      file(REMOVE ${_file})
    endif()
  endforeach()
endfunction()
