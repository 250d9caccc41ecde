# After the link: packs data/ into vorlank.data in the order the page needs it, and writes
# the page with the sizes of the three files it downloads, so its progress bar knows the
# whole from the first byte.
#   cmake -DDATA_DIR=... -DOUT_DIR=... -DPAGE=web/index.html -P web/pack.cmake
#
# vorlank.data: the line "VORLANK-DATA 1", one line of JSON listing [name, size, group] in
# the order of the bytes, then the files' bytes one after the other. Groups, in order:
#   question  what the start-up question draws (the font) and the window's icon;
#   start     everything else but music, which the first scene needs;
#   music     the title's music, then each stage's in the order the runs reach them.
# The page starts the game once the first group is in, lets it past the question once the
# second is, and the music arrives while it plays.
cmake_minimum_required(VERSION 3.18)  # cmake -E cat
foreach(var DATA_DIR OUT_DIR PAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack.cmake: ${var} not given")
  endif()
endforeach()

set(question_files img_font0 icon.bmp)
set(first_music bgm4.ogg)  # the title's

file(GLOB all RELATIVE "${DATA_DIR}" "${DATA_DIR}/*")
list(SORT all)
set(question "")
set(start "")
set(music "")
foreach(name IN LISTS all)
  if(IS_DIRECTORY "${DATA_DIR}/${name}")
    continue()
  endif()
  # The names go into JSON and into CMake lists as they are.
  if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "pack.cmake: ${DATA_DIR}/${name}: a data file's name may hold only letters, digits, '.', '_' and '-'")
  endif()
  if(name IN_LIST question_files)
    list(APPEND question ${name})
  elseif(NOT name MATCHES "\\.ogg$")
    list(APPEND start ${name})
  endif()
endforeach()

# Music: the title's first, then the stage files' music numbers (bytes 8..11, little
# endian) in the order of the stage files, then any other music.
if(EXISTS "${DATA_DIR}/${first_music}")
  list(APPEND music ${first_music})
endif()
foreach(name IN LISTS all)
  if(name MATCHES "^stg_")
    file(READ "${DATA_DIR}/${name}" number OFFSET 8 LIMIT 4 HEX)
    if(number MATCHES "^(..)000000$")
      math(EXPR number "0x${CMAKE_MATCH_1}")
      if(EXISTS "${DATA_DIR}/bgm${number}.ogg" AND NOT "bgm${number}.ogg" IN_LIST music)
        list(APPEND music bgm${number}.ogg)
      endif()
    endif()
  endif()
endforeach()
foreach(name IN LISTS all)
  if(name MATCHES "\\.ogg$" AND NOT name IN_LIST music)
    list(APPEND music ${name})
  endif()
endforeach()

set(entries "")
set(paths "")
set(before_music 0)
foreach(group question start music)
  foreach(name IN LISTS ${group})
    file(SIZE "${DATA_DIR}/${name}" size)
    list(APPEND entries "[\"${name}\",${size},\"${group}\"]")
    list(APPEND paths "${DATA_DIR}/${name}")
    if(NOT group STREQUAL "music")
      math(EXPR before_music "${before_music} + ${size}")
    endif()
  endforeach()
endforeach()
list(JOIN entries "," entries)
set(header "${OUT_DIR}/vorlank.data.header")
file(WRITE "${header}" "VORLANK-DATA 1\n[${entries}]\n")
file(SIZE "${header}" header_size)
math(EXPR VORLANK_START_BYTES "${header_size} + ${before_music}")  # what the game needs to start
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${header}" ${paths}
                OUTPUT_FILE "${OUT_DIR}/vorlank.data" RESULT_VARIABLE failed)
file(REMOVE "${header}")
if(failed)
  message(FATAL_ERROR "pack.cmake: could not write ${OUT_DIR}/vorlank.data")
endif()

file(SIZE "${OUT_DIR}/vorlank.js" VORLANK_JS_BYTES)
file(SIZE "${OUT_DIR}/vorlank.wasm" VORLANK_WASM_BYTES)
file(SIZE "${OUT_DIR}/vorlank.data" VORLANK_DATA_BYTES)
configure_file("${PAGE}" "${OUT_DIR}/index.html" @ONLY)
