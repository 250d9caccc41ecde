# Music: data/bgmN.ogg for each piece, rendered from the note data here by
# vorlank-music. One command per piece, so they encode in parallel.
set(vorlank_music_outputs)
foreach(n RANGE 1 10)
  set(piece ${CMAKE_CURRENT_LIST_DIR}/bgm${n}.txt)
  set(output ${VORLANK_DATA_DIR}/bgm${n}.ogg)
  add_custom_command(OUTPUT ${output}
    COMMAND vorlank-music ${piece} ${output}
    DEPENDS vorlank-music ${piece}
    COMMENT "Rendering the music bgm${n}.ogg")
  list(APPEND vorlank_music_outputs ${output})
endforeach()
set_property(GLOBAL APPEND PROPERTY VORLANK_DATA_OUTPUTS ${vorlank_music_outputs})
