# The browser build, configured with emcmake (tools/setup.sh web): the game's code with the
# browser's backend (platform/media/web/, with the GL drawing and the events it shares with
# the desktop's), the browser's program entry, and the page. The data files come from a
# native build.
set(VORLANK_DATA_DIR "${CMAKE_SOURCE_DIR}/build/data" CACHE PATH "data/ made by a native build")
if(NOT EXISTS "${VORLANK_DATA_DIR}/icon.bmp")
  message(FATAL_ERROR "no game data in ${VORLANK_DATA_DIR}: build the native tree first (tools/setup.sh web does)")
endif()

add_executable(vorlank ${VORLANK_CORE_SOURCES} ${VORLANK_SDL_GL_SHARED_SOURCES}
  src/platform/media/web/window.cpp src/platform/media/web/gl.cpp src/platform/media/web/audio.cpp
  src/platform/media/web/input.cpp src/platform/media/web/clock.cpp src/platform/media/web/page.cpp
  src/shell/web_main.cpp)
target_include_directories(vorlank PRIVATE src)
set_target_properties(vorlank PROPERTIES SUFFIX ".js")
target_compile_options(vorlank PRIVATE -sUSE_SDL=1)
target_link_options(vorlank PRIVATE
  -sUSE_SDL=1
  # Immediate-mode GL 1.1 on WebGL.
  -sLEGACY_GL_EMULATION=1
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_vorlank_state,_vorlank_restart
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS,addRunDependency,removeRunDependency
  # The page writes data/ into the file system itself, as the files arrive.
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "--pre-js=${CMAKE_SOURCE_DIR}/web/storage.js"
  "--pre-js=${CMAKE_SOURCE_DIR}/web/probe.js")
set_property(TARGET vorlank APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/storage.js"
  "${CMAKE_SOURCE_DIR}/web/probe.js")

# The data and the page beside the build, packed after every link: serve this directory
# as it is. A change of data/ or of the page packs again.
file(GLOB vorlank_web_data CONFIGURE_DEPENDS "${VORLANK_DATA_DIR}/*")
set(vorlank_pack_command ${CMAKE_COMMAND} -DDATA_DIR=${VORLANK_DATA_DIR} -DOUT_DIR=${CMAKE_BINARY_DIR}
    -DPAGE=${CMAKE_SOURCE_DIR}/web/index.html -P ${CMAKE_SOURCE_DIR}/web/pack.cmake)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vorlank.data ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${vorlank_pack_command}
  DEPENDS vorlank ${vorlank_web_data} ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/pack.cmake
  COMMENT "Packing vorlank.data and the page")
add_custom_target(vorlank_page ALL DEPENDS ${CMAKE_BINARY_DIR}/vorlank.data ${CMAKE_BINARY_DIR}/index.html)
