# The nine stages: each source is checked, then compiled to data/stg_NN; a stage that
# breaks any rule of the checker stops the build.
foreach(stage_number 00 01 02 10 11 12 20 21 22)
  set(stage_source ${CMAKE_CURRENT_LIST_DIR}/stg_${stage_number}.stage)
  set(stage_output ${VORLANK_DATA_DIR}/stg_${stage_number})
  add_custom_command(OUTPUT ${stage_output}
    COMMAND vorlank-stagec build ${stage_source} ${stage_output}
    DEPENDS vorlank-stagec ${stage_source}
    COMMENT "Checking and compiling stage ${stage_number}")
  set_property(GLOBAL APPEND PROPERTY VORLANK_DATA_OUTPUTS ${stage_output})
endforeach()
