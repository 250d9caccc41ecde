# Sound effects: data/0.wav .. data/16.wav, synthesised by vorlank-sfxgen.
set(VORLANK_SOUND_SOURCE ${CMAKE_CURRENT_LIST_DIR}/sounds.txt)
set(vorlank_sound_outputs)
foreach(n RANGE 0 16)
  list(APPEND vorlank_sound_outputs ${VORLANK_DATA_DIR}/${n}.wav)
endforeach()
add_custom_command(OUTPUT ${vorlank_sound_outputs}
  COMMAND vorlank-sfxgen ${VORLANK_SOUND_SOURCE} ${VORLANK_DATA_DIR}
  DEPENDS vorlank-sfxgen ${VORLANK_SOUND_SOURCE}
  COMMENT "Synthesising the sound effects")
set_property(GLOBAL APPEND PROPERTY VORLANK_DATA_OUTPUTS ${vorlank_sound_outputs})
