# The browser build, configured with emcmake (tools/setup.sh web): the game's code with the
# sdl_gl backend compiled by Emscripten, web.cpp for what a browser needs besides, the
# browser's program entry, and the page. The data files come from a native build.
set(VORLANK_DATA_DIR "${CMAKE_SOURCE_DIR}/build/data" CACHE PATH "data/ made by a native build")
if(NOT EXISTS "${VORLANK_DATA_DIR}/icon.bmp")
  message(FATAL_ERROR "no game data in ${VORLANK_DATA_DIR}: build the native tree first (tools/setup.sh web does)")
endif()

add_executable(vorlank ${VORLANK_CORE_SOURCES}
  src/platform/media/sdl_gl.cpp src/platform/media/web.cpp src/shell/web_main.cpp)
target_include_directories(vorlank PRIVATE src)
set_target_properties(vorlank PROPERTIES SUFFIX ".js")
target_compile_options(vorlank PRIVATE -sUSE_SDL=1)
target_link_options(vorlank PRIVATE
  -sUSE_SDL=1
  # Immediate-mode GL 1.1 on WebGL.
  -sLEGACY_GL_EMULATION=1
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_vorlank_state
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS
  -lidbfs.js
  # data/ is packed into vorlank.data and kept in memory; only "save" goes to storage.
  "--preload-file=${VORLANK_DATA_DIR}@/data"
  "--pre-js=${CMAKE_SOURCE_DIR}/web/storage.js"
  "--pre-js=${CMAKE_SOURCE_DIR}/web/probe.js")
file(GLOB vorlank_web_data CONFIGURE_DEPENDS "${VORLANK_DATA_DIR}/*")
set_property(TARGET vorlank APPEND PROPERTY LINK_DEPENDS ${vorlank_web_data} "${CMAKE_SOURCE_DIR}/web/storage.js"
  "${CMAKE_SOURCE_DIR}/web/probe.js")

# The page beside the build: serve this directory as it is.
configure_file(web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
