# Plants includes into each layer's code and compiles it as the build compiles
# that layer (its command in compile_commands.json, the include root of its
# library): an include of a higher layer, or of a writer the layer does not
# link, must fail with "No such file"; an include of a layer below must build,
# which shows the failures come from the layer and not from a broken command.
# Preprocessing is enough: a header that cannot be found stops there. Then
# two rules the include roots cannot hold are read from the sources: no
# include climbs out of its folder, and the engine's parts keep their order.
#   cmake -DCOMPILE_COMMANDS=build/compile_commands.json -DSOURCE_DIR=. \
#         -DWORK_DIR=build/layer-check -P tests/layers/planted_include_test.cmake

# folder of src/ whose compile command is borrowed | header planted | fails or builds
set(cases
  "platform|richtext/rich_text_document.h|fails"
  "platform|device/page.h|fails"
  "platform|platform/units.h|builds"
  "richtext|device/page.h|fails"
  "richtext|engine/template/report_template.h|fails"
  "richtext|platform/units.h|builds"
  "device|richtext/rich_text_document.h|fails"
  "device|engine/generation/report_generator.h|fails"
  "device|platform/units.h|builds"
  "engine/generation|export/framework/export_device.h|fails"
  "engine/template|viewer/page_spool.h|fails"
  "engine/data|device/page.h|builds"
  "engine/generation|richtext/rtf_parser.h|builds"
  "export/framework|engine/generation/report_generator.h|fails"
  "export/framework|engine/template/report_template.h|fails"
  "export/framework|export/pdf/pdf_device.h|fails"
  "export/framework|device/page.h|builds"
  "export/pdf|engine/template/report_template.h|fails"
  "export/pdf|export/rtf/rtf_device.h|fails"
  "export/pdf|export/framework/export_device.h|builds"
  "export/html|export/rtf/rtf_device.h|fails"
  "export/spreadsheet|export/rtf/rtf_device.h|fails"
  "export/image|export/rtf/rtf_device.h|fails"
  "export/image|engine/data/data_set.h|fails"
  "export/rtf|export/pdf/pdf_device.h|fails"
  "export/text|export/spreadsheet/xls_device.h|fails"
  "export|engine/generation/report_generator.h|fails"
  "export|export/pdf/pdf_device.h|builds"
  "viewer|designer/designer_window.h|fails"
  "viewer|window/preview_window.h|fails"
  "viewer|engine/generation/report_generator.h|builds"
  "designer|window/preview_window.h|fails"
  "designer|viewer/page_viewer.h|builds"
  "window|designer/designer_window.h|builds")

file(READ ${COMPILE_COMMANDS} _json)
string(JSON _count LENGTH "${_json}")
math(EXPR _last "${_count} - 1")
# The first compile command of a file directly in each folder.
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_json}" ${_i} file)
  file(RELATIVE_PATH _rel ${SOURCE_DIR}/src ${_file})
  get_filename_component(_folder ${_rel} DIRECTORY)
  string(MAKE_C_IDENTIFIER "${_folder}" _key)
  if(NOT DEFINED command_${_key})
    string(JSON command_${_key} GET "${_json}" ${_i} command)
    string(JSON directory_${_key} GET "${_json}" ${_i} directory)
  endif()
endforeach()

set(_failures "")
set(_checked 0)
foreach(_case ${cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _folder)
  list(GET _parts 1 _header)
  list(GET _parts 2 _expect)
  string(MAKE_C_IDENTIFIER "${_folder}" _key)
  if(NOT DEFINED command_${_key})
    message(STATUS "skipped: src/${_folder} is not built here")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${_folder}_${_header}" _name)
  set(_planted ${WORK_DIR}/${_name}.cpp)
  file(WRITE ${_planted} "#include \"${_header}\"\n")
  string(REGEX REPLACE " -o [^ ]+ -c [^ ]+$" " -E -o /dev/null ${_planted}" _command
         "${command_${_key}}")
  execute_process(COMMAND sh -c "${_command}" WORKING_DIRECTORY ${directory_${_key}}
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  math(EXPR _checked "${_checked} + 1")
  if(_expect STREQUAL "fails")
    if(_status EQUAL 0)
      list(APPEND _failures "src/${_folder} can include ${_header}")
    elseif(NOT _out MATCHES "${_header}: No such file")
      list(APPEND _failures "src/${_folder} with ${_header} failed otherwise:\n${_out}")
    endif()
  elseif(NOT _status EQUAL 0)
    list(APPEND _failures "src/${_folder} cannot include ${_header}:\n${_out}")
  endif()
endforeach()

# A path that climbs out of a file's own folder would step around the roots.
file(GLOB_RECURSE _sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(_source ${_sources})
  file(STRINGS ${_source} _climbs REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(_climbs)
    list(APPEND _failures "${_source} includes by a relative path: ${_climbs}")
  endif()
endforeach()

# The engine is one library in four parts, lowest first: a part includes
# only the parts before it (docs/architecture.md).
set(_parts data expression template generation)
foreach(_part ${_parts})
  list(FIND _parts ${_part} _rank)
  file(GLOB _files ${SOURCE_DIR}/src/engine/${_part}/*.h ${SOURCE_DIR}/src/engine/${_part}/*.cpp)
  foreach(_file ${_files})
    file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/")
    foreach(_line ${_includes})
      string(REGEX REPLACE ".*\"engine/([a-z]+)/.*" "\\1" _used "${_line}")
      list(FIND _parts ${_used} _usedRank)
      if(_usedRank GREATER _rank)
        list(APPEND _failures "${_file}: the engine's ${_part} includes its ${_used}: ${_line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_failures)
  list(JOIN _failures "\n" _text)
  message(FATAL_ERROR "layer check:\n${_text}")
endif()
message(STATUS "layer check: ${_checked} planted includes as expected")
