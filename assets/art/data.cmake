# Pictures: data/img_* and data/icon.bmp, painted by vorlank-artgen from this folder.
set(VORLANK_ART_DIR ${CMAKE_CURRENT_LIST_DIR})
set(vorlank_art_outputs ${VORLANK_DATA_DIR}/icon.bmp)
foreach(name chara0 chara1 object0 object1 object2 object3 object4 object5 object6
             back0 back1 back2 effect font0 font1 select quorvel title heart)
  list(APPEND vorlank_art_outputs ${VORLANK_DATA_DIR}/img_${name})
endforeach()
file(GLOB vorlank_art_sources CONFIGURE_DEPENDS ${VORLANK_ART_DIR}/*.txt)
add_custom_command(OUTPUT ${vorlank_art_outputs}
  COMMAND vorlank-artgen ${VORLANK_ART_DIR} ${VORLANK_DATA_DIR}
  # The image tool is built with the data because the data test converts with it.
  DEPENDS vorlank-artgen vorlank-image ${vorlank_art_sources}
  COMMENT "Painting the pictures")
set_property(GLOBAL APPEND PROPERTY VORLANK_DATA_OUTPUTS ${vorlank_art_outputs})
