# Writes the dynamic list of liborvanta (src/CMakeLists.txt): the names of its data that must
# stay one object in the whole process, which the dynamic loader binds by name at start, while
# everything else the library defines binds to its own definition when it is linked.
#
# Those are the data that a program linking the library may define too and then uses itself,
# without asking the loader: the static variables of inline functions and of templates, inline
# variables and guard variables (shared instances, hooks tables, meta-type registrations), which
# the compiler makes unique symbols, and any other weak data but the vtables and type information
# of classes. Of those, every copy does as well as any other (type information compares by name).
#
# Run before the library is linked: cmake -DNM=<nm> -DOUTPUT=<file> -DOBJECTS=<a|b|...> -P this.
string(REPLACE "|" ";" _objects "${OBJECTS}")
set(_names)
# In slices, to keep each command line short.
list(LENGTH _objects _count)
set(_start 0)
while(_start LESS _count)
  list(SUBLIST _objects ${_start} 64 _slice)
  execute_process(COMMAND ${NM} -P --defined-only ${_slice}
    OUTPUT_VARIABLE _symbols RESULT_VARIABLE _result ERROR_VARIABLE _errors)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Cannot read the symbols of the library's objects: ${_errors}")
  endif()
  # "name type [value size]", one a line; u: unique, V: weak object.
  string(REGEX MATCHALL "(^|\n)[A-Za-z_.$][A-Za-z0-9_.$]* [uV]" _entries "${_symbols}")
  foreach(_entry ${_entries})
    string(STRIP "${_entry}" _entry)
    string(REGEX REPLACE " [uV]$" "" _name "${_entry}")
    if(NOT _name MATCHES "^_ZT[VIS]")
      list(APPEND _names ${_name})
    endif()
  endforeach()
  math(EXPR _start "${_start} + 64")
endwhile()
list(REMOVE_DUPLICATES _names)
list(SORT _names)
set(_content "{\n")
foreach(_name ${_names})
  string(APPEND _content "  ${_name};\n")
endforeach()
string(APPEND _content "};\n")
file(WRITE ${OUTPUT} "${_content}")
